#pragma once
// LV2Unit: one installed LV2 plug-in running in this process as an effect unit.
//
// How it works: lilv instantiates the plug-in at the current format's rate; every port is
// connected to buffers of this object (audio and CV ports take maxFramesPerRender frames, atom
// ports an empty sequence or room for output). Control input ports are the writable parameters
// and control output ports the read-only ones; a parameter's address is its port index.
//
// Channels. The clip's 1 or 2 channels meet the plug-in's main audio ports like this: a mono
// plug-in on stereo audio runs as two instances with the same settings, one per channel; a stereo
// plug-in on mono audio gets the channel on both inputs and returns the mean of its outputs; a
// mono-in, stereo-out plug-in on stereo audio hears the mean of both channels. Side-chain inputs
// get silence. A plug-in with more than two main ports on a side counts as two buses there, which
// the renderer refuses.
//
// State. Plug-ins with the LV2 State interface supply a full state: a property-list dictionary
// holding the plug-in URI ("plugin") and the lilv state as Turtle text ("lv2-state"), which lists
// the port values and the plug-in's own properties. Other plug-ins supply none; their settings
// are their parameters. A rate change re-instantiates the plug-in and carries the state over.
//
// Latency comes from the control output port marked as reporting latency (in frames). Plug-ins
// write that port while they process, so the unit measures it by running blocks of silence until
// the port holds still (two blocks when it does at once, at most eight) and then activating the
// plug-in afresh (the blocks leave no trace in the output): when the plug-in is
// made, at every format change that makes it anew, at every reset() and after a full state is
// loaded. latency() gives the value of the last measurement, so a port that moves during a render
// does not move the render's alignment; a parameter set since then counts from the next reset().
//
// Bypass drives the plug-in's own enable port when it has one (it then stays in time with its
// latency); otherwise the unit copies input to output and reports no latency.
//
// Threads: one thread at a time per unit (see EffectUnit::attach), except setParameter(), which
// may run while another thread renders. The plug-in's own code (its load, instantiation,
// activation and processing) runs without the world's lock, so a plug-in that takes long holds up
// only its caller; a caller with a PluginWatch has each of those calls marked on it (PluginCalls).
// Rendering takes no lock and does not allocate.
#include "platform/lv2/EffectUnit.hpp"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tq {

class LV2Unit final : public EffectUnit {
  public:
    // A unit of the installed plug-in with this URI at 44100 Hz, in its own channel count (1 or 2).
    // Null when no such plug-in is installed, it has no audio input or output, it needs a host
    // feature this host lacks, or its instantiation fails. For the missing feature `failure` (when
    // given) says which one.
    static std::unique_ptr<LV2Unit> instantiate(const std::string& uri, std::string* failure = nullptr);
    ~LV2Unit() override;
    LV2Unit(const LV2Unit&) = delete;
    LV2Unit& operator=(const LV2Unit&) = delete;

    const std::string& uri() const { return uri_; }
    // Why setFullState() of a unit of the plug-in `uri` would refuse these bytes before reading
    // the plug-in's own properties ("Invalid plug-in preset state.", the property-list message);
    // nothing when it would go on. Needs no unit: a stored state is judged when it is opened.
    static std::optional<std::string> stateProblem(const std::string& uri,
                                                   const std::vector<std::uint8_t>& bytes);
    // True when the plug-in implements the LV2 State interface (and so supplies a full state).
    bool hasState() const { return hasStateInterface_; }

    std::string name() const override { return name_; }
    UnitComponent component() const override;
    int inputBusCount() const override;
    int outputBusCount() const override;
    void setFormat(double rate, std::uint32_t channels) override;
    double sampleRate() const override { return rate_; }
    std::uint32_t channelCount() const override { return channels_; }
    void reset() override;
    double latency() const override;
    UnitRenderStatus render(std::uint32_t frames, float* const* output, UnitInput& input,
                            std::uint32_t& produced) override;
    std::optional<std::vector<std::uint8_t>> fullState() override;
    void setFullState(const std::vector<std::uint8_t>& state) override;
    std::vector<UnitParameter> parameters() const override;
    void setParameter(std::uint64_t address, float value) override;
    void setBypassed(bool bypassed) override;
    bool bypassed() const override { return bypassed_; }

  private:
    enum class PortKind {
        audioIn,
        sidechainIn,
        audioOut,
        controlIn,
        controlOut,
        cvIn,
        cvOut,
        atomIn,
        atomOut,
        none
    };
    struct Port {
        PortKind kind = PortKind::none;
        std::string symbol;
        std::string name;
        float minimum = 0, maximum = 1, initial = 0;
        // Room of an atom port's buffer: at least what the plug-in asks for.
        std::size_t atomBytes = 8192;
    };
    struct Instance {
        LilvInstance* handle = nullptr;
        std::vector<float> controls;
        std::vector<std::vector<float>> portSignals;
        std::vector<std::unique_ptr<std::uint64_t[]>> atoms;
    };

    explicit LV2Unit(const LilvPlugin* plugin);
    bool describePorts();
    // The plug-in's entry in its library (loaded on first use); null when it cannot be had.
    const LV2_Descriptor* descriptor();
    // Appends `count` activated instances at `rate` to `made`; false (nothing left in `made`)
    // when the plug-in refuses.
    bool createInstances(std::vector<Instance>& made, std::size_t count, double rate);
    static void destroyInstances(std::vector<Instance>& instances);
    void prepareControls(Instance& instance);
    void prepareAtoms(Instance& instance);
    // Activates every instance afresh and, with a latency port, measures latencyFrames_ through
    // blocks of silence (see the class comment).
    void measureLatency();
    // The current settings as lilv state (port values and plug-in properties); null on failure.
    LilvState* captureLocked();
    void restoreLocked(const LilvState* state);
    static const void* portValue(const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type);
    static void setPortValue(const char* symbol, void* self, const void* value, std::uint32_t size,
                             std::uint32_t type);
    std::size_t instanceCountFor(std::uint32_t channels) const;

    const LilvPlugin* plugin_;
    std::string uri_;
    std::string name_;
    bool hasStateInterface_ = false;
    std::vector<Port> ports_;
    std::vector<std::uint32_t> mainIns_, sidechainIns_, mainOuts_;
    int enabledPort_ = -1;
    int latencyPort_ = -1;
    double latencyFrames_ = 0;
    // Written by the owner (a UI, setParameter) while the live rack renders: relaxed atomics, read
    // into the instances' port buffers at each block.
    std::unique_ptr<std::atomic<float>[]> controlValues_;
    std::vector<float> portScratch_;
    std::vector<Instance> instances_;
    // Held while a format change puts new instances in place and while parameters() reads them.
    mutable std::mutex instancesMutex_;
    std::string libraryPath_, bundlePath_;
    const LV2_Descriptor* descriptor_ = nullptr;
    double rate_ = 44100;
    std::uint32_t channels_ = 2;
    bool bypassed_ = false;
    std::uint32_t sequenceType_ = 0, chunkType_ = 0;
    // Pulled input, one row per clip channel.
    std::vector<std::vector<float>> input_;

    // Host features handed to the plug-in.
    float optionRate_ = 44100;
    std::int32_t maxBlock_ = std::int32_t(maxFramesPerRender);
    std::int32_t minBlock_ = 0;
    std::vector<LV2_Options_Option> options_;
    LV2_Feature mapFeature_{}, unmapFeature_{}, optionsFeature_{}, boundedFeature_{};
    std::vector<const LV2_Feature*> features_;
};

} // namespace tq
