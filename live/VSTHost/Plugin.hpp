#pragma once

#include "live/VSTHost/OwnedInterface.hpp"
#include "live/VSTHost/ParameterChanges.hpp"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tq::vst {

// The host application object given to the plug-in: the SDK's HostApplication under our name.
class Host : public Steinberg::Vst::HostApplication {
  public:
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    TQ_VST_OWNED_REFCOUNT
};

// The effect's component handler. Edits from the plug-in's editor arrive here; before a
// LiveVST builds the live table they are queued as ordinary Changes for the next (non-real-
// time) process call, afterwards they land in the live table, which the render thread reads
// without locks: performEdit stores value, then changed flag, then dirty flag (release order);
// Plugin::processBlock takes the dirty flag and each changed flag by exchange before it reads
// the value, so a value may arrive twice but is never lost.
class Handler : public Steinberg::Vst::IComponentHandler, public Changes {
  public:
    static constexpr int maxParameters = 16384;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    TQ_VST_OWNED_REFCOUNT
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }

    // The live parameter table.
    std::atomic<bool> dirty{false};
    bool live = false;
    std::int32_t parameterCount = 0;
    std::array<Steinberg::Vst::ParamID, maxParameters> ids{};
    std::array<std::atomic<double>, maxParameters> values{};
    std::array<std::atomic<std::uint8_t>, maxParameters> changed{};
};

// One VST3 effect: its bundle, component, processor and (optional) edit controller, prepared
// for mono or stereo and run block by block. Every operation throws VSTFailure with a one-line
// message, except processBlock, which is the render thread's form and only answers false.
// One thread at a time, except for the live table (see Handler): setup, flush, save and
// destruction must not overlap a process call.
class Plugin {
  public:
    static constexpr int maxBlock = 1024;
    static constexpr int maxBusChannels = 64;

    // Loads the bundle and its factory (runs ModuleEntry for the first user of the path).
    explicit Plugin(const std::string& bundlePath);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Instantiates a class given as 32 hexadecimal digits and connects its controller.
    void load(const std::string& classID);
    // The state file: a binary property list of component state, controller state and every
    // parameter's normalised value. restore does nothing when no file exists at path.
    void restore(const std::string& path);
    void save(const std::string& path);

    // Sets the effect up for 1 or 2 channels and starts processing.
    void setup(double sampleRate, int channels, bool offline);
    // Stops processing and deactivates when active, and restarts the project time, so that
    // setup can run again.
    void deactivate();
    // One block of at most maxBlock frames through the main buses. Throws.
    void process(float** inputs, float** outputs, int frames, bool offline);
    // The same without exceptions and without allocation in this code; false on any failure.
    bool processBlock(float** inputs, float** outputs, int frames, bool offline) noexcept;
    // One block of silence in real-time mode, so that queued edits reach the processor.
    void flush();

    const std::string& bundlePath() const { return bundlePath_; }
    Steinberg::IPluginFactory* factory() const { return factory_; }
    Steinberg::Vst::IComponent* component() const { return component_; }
    Steinberg::Vst::IAudioProcessor* processor() const { return processor_; }
    Steinberg::Vst::IEditController* controller() const { return controller_; }
    bool separateController() const { return separateController_; }
    bool active() const { return active_; }
    double sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    std::int64_t projectTime() const { return projectTime_; }
    Handler& handler() { return handler_; }
    Host& host() { return host_; }

  private:
    struct Buses {
        std::vector<Steinberg::Vst::AudioBusBuffers> buffers;
        std::vector<std::vector<float*>> pointers;
    };
    void arrangeBuses(Steinberg::Vst::BusDirection direction, Steinberg::Vst::SpeakerArrangement wanted,
                      Buses& buses);

    std::string bundlePath_;
    std::string registryKey_;
    void* bundle_ = nullptr;
    Steinberg::IPluginFactory* factory_ = nullptr;
    Steinberg::Vst::IComponent* component_ = nullptr;
    Steinberg::Vst::IAudioProcessor* processor_ = nullptr;
    Steinberg::Vst::IEditController* controller_ = nullptr;
    bool separateController_ = false;
    bool active_ = false;
    Host host_;
    Handler handler_;
    LiveChanges liveChanges_;
    double sampleRate_ = 48000.0;
    int channels_ = 2;
    std::int64_t projectTime_ = 0;
    Buses inputs_;
    Buses outputs_;
    Steinberg::Vst::IConnectionPoint* componentConnection_ = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection_ = nullptr;
    // Auxiliary buses that keep channels despite the empty arrangement read silence from here
    // and write into the scratch, so the effect never sees a null channel.
    std::vector<float> auxSilence_;
    std::vector<float> auxScratch_;
};

} // namespace tq::vst
