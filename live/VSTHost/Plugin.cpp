#include "live/VSTHost/Plugin.hpp"

#include "live/VSTHost/BundleRegistry.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"

#include <dlfcn.h>

#include <cctype>

using namespace Steinberg;

namespace tq::vst {

tresult PLUGIN_API Host::getName(Vst::String128 name) {
    static const char text[] = "Lorvane Brindlewick";
    size_t i = 0;
    for (; text[i] != '\0' && i < 127; ++i) {
        name[i] = static_cast<char16>(text[i]);
    }
    name[i] = 0;
    return kResultOk;
}

tresult PLUGIN_API Handler::queryInterface(const TUID iid, void** obj) {
    return answerInterface<Vst::IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API Handler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    if (!live) {
        queue(id, value);
        return kResultOk;
    }
    for (std::int32_t i = 0; i < parameterCount; ++i) {
        if (ids[static_cast<size_t>(i)] == id) {
            values[static_cast<size_t>(i)].store(value, std::memory_order_release);
            changed[static_cast<size_t>(i)].store(1, std::memory_order_release);
            dirty.store(true, std::memory_order_release);
            break;
        }
    }
    return kResultOk;
}

namespace {

using EntryFactory = IPluginFactory*(PLUGIN_API*)();

bool isClassID(const std::string& text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

template <class T> void releaseAndClear(T*& object) {
    if (object != nullptr) {
        object->release();
        object = nullptr;
    }
}

} // namespace

Plugin::Plugin(const std::string& bundlePath) : bundlePath_(bundlePath) {
    bundle_ = BundleRegistry::acquire(bundlePath, registryKey_);
    auto getFactory = reinterpret_cast<EntryFactory>(dlsym(bundle_, "GetPluginFactory"));
    factory_ = getFactory != nullptr ? getFactory() : nullptr;
    if (factory_ == nullptr) {
        // Give the registry count back, so a later load starts from a clean module.
        BundleRegistry::release(registryKey_, bundle_);
        bundle_ = nullptr;
        throw VSTFailure("Not a VST3 plug-in.");
    }
}

Plugin::~Plugin() {
    if (active_) {
        processor_->setProcessing(false);
        component_->setActive(false);
        active_ = false;
    }
    if (componentConnection_ != nullptr && controllerConnection_ != nullptr) {
        componentConnection_->disconnect(controllerConnection_);
        controllerConnection_->disconnect(componentConnection_);
    }
    releaseAndClear(componentConnection_);
    releaseAndClear(controllerConnection_);
    if (controller_ != nullptr) {
        controller_->setComponentHandler(nullptr);
        if (separateController_) {
            controller_->terminate();
        }
        releaseAndClear(controller_);
    }
    releaseAndClear(processor_);
    if (component_ != nullptr) {
        component_->terminate();
        releaseAndClear(component_);
    }
    releaseAndClear(factory_);
    BundleRegistry::release(registryKey_, bundle_);
    bundle_ = nullptr;
}

void Plugin::load(const std::string& classID) {
    if (!isClassID(classID)) {
        throw VSTFailure("Invalid VST3 class identity.");
    }
    FUID cid;
    if (!cid.fromString(classID.c_str())) {
        throw VSTFailure("Invalid VST3 class identity.");
    }
    FUnknown* context = static_cast<Vst::IHostApplication*>(&host_);

    void* object = nullptr;
    if (factory_->createInstance(cid.toTUID(), Vst::IComponent::iid, &object) != kResultOk ||
        object == nullptr) {
        throw VSTFailure("Cannot instantiate this effect.");
    }
    component_ = static_cast<Vst::IComponent*>(object);
    if (component_->initialize(context) != kResultOk) {
        throw VSTFailure("Effect initialization failed.");
    }
    object = nullptr;
    if (component_->queryInterface(Vst::IAudioProcessor::iid, &object) != kResultOk || object == nullptr) {
        throw VSTFailure("Plug-in has no audio processor.");
    }
    processor_ = static_cast<Vst::IAudioProcessor*>(object);

    object = nullptr;
    if (component_->queryInterface(Vst::IEditController::iid, &object) == kResultOk && object != nullptr) {
        controller_ = static_cast<Vst::IEditController*>(object);
    } else {
        TUID controllerID{};
        object = nullptr;
        if (component_->getControllerClassId(controllerID) == kResultOk &&
            factory_->createInstance(controllerID, Vst::IEditController::iid, &object) == kResultOk &&
            object != nullptr) {
            controller_ = static_cast<Vst::IEditController*>(object);
            separateController_ = true;
            if (controller_->initialize(context) != kResultOk) {
                throw VSTFailure("Editor controller failed.");
            }
        }
    }
    if (controller_ == nullptr) {
        return;
    }
    controller_->setComponentHandler(&handler_);
    // A single-component effect would be connected to itself, which only makes it reference
    // itself; the two sides talk through connection points only when they are separate.
    if (separateController_) {
        void* a = nullptr;
        void* b = nullptr;
        if (component_->queryInterface(Vst::IConnectionPoint::iid, &a) == kResultOk && a) {
            componentConnection_ = static_cast<Vst::IConnectionPoint*>(a);
        }
        if (controller_->queryInterface(Vst::IConnectionPoint::iid, &b) == kResultOk && b) {
            controllerConnection_ = static_cast<Vst::IConnectionPoint*>(b);
        }
        if (componentConnection_ != nullptr && controllerConnection_ != nullptr) {
            componentConnection_->connect(controllerConnection_);
            controllerConnection_->connect(componentConnection_);
        }
    }
    MemoryStream stream;
    if (component_->getState(&stream) == kResultOk) {
        stream.seek(0, IBStream::kIBSeekSet, nullptr);
        controller_->setComponentState(&stream);
    }
}

void Plugin::arrangeBuses(Vst::BusDirection direction, Vst::SpeakerArrangement wanted, Buses& buses) {
    const int32 count = component_->getBusCount(Vst::kAudio, direction);
    buses.buffers.assign(static_cast<size_t>(count), Vst::AudioBusBuffers{});
    buses.pointers.assign(static_cast<size_t>(count), {});
    for (int32 i = 0; i < count; ++i) {
        Vst::SpeakerArrangement arrangement = 0;
        if (processor_->getBusArrangement(direction, i, arrangement) != kResultOk ||
            (i == 0 && arrangement != wanted)) {
            throw VSTFailure("Effect returned an unsupported audio bus arrangement.");
        }
        const int32 channels = Vst::SpeakerArr::getChannelCount(arrangement);
        if (channels > maxBusChannels) {
            throw VSTFailure("Effect returned an unsupported audio bus arrangement.");
        }
        float* fallback = direction == Vst::kInput ? auxSilence_.data() : auxScratch_.data();
        buses.pointers[static_cast<size_t>(i)].assign(static_cast<size_t>(channels), fallback);
        buses.buffers[static_cast<size_t>(i)].numChannels = channels;
        if (component_->activateBus(Vst::kAudio, direction, i, i == 0) != kResultOk) {
            throw VSTFailure("Effect could not activate its main bus or disable an auxiliary bus.");
        }
    }
    const int32 events = component_->getBusCount(Vst::kEvent, direction);
    for (int32 i = 0; i < events; ++i) {
        component_->activateBus(Vst::kEvent, direction, i, false);
    }
}

void Plugin::setup(double sampleRate, int channels, bool offline) {
    sampleRate_ = sampleRate;
    channels_ = channels;
    if (channels != 1 && channels != 2) {
        throw VSTFailure("VST3 effects currently support mono or stereo.");
    }
    const int32 inputCount = component_->getBusCount(Vst::kAudio, Vst::kInput);
    const int32 outputCount = component_->getBusCount(Vst::kAudio, Vst::kOutput);
    if (inputCount < 1 || inputCount > 64 || outputCount < 1 || outputCount > 64) {
        throw VSTFailure("Unsupported VST3 audio bus count.");
    }
    const Vst::SpeakerArrangement main = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    std::vector<Vst::SpeakerArrangement> ins(static_cast<size_t>(inputCount), 0);
    std::vector<Vst::SpeakerArrangement> outs(static_cast<size_t>(outputCount), 0);
    ins[0] = main;
    outs[0] = main;
    if (processor_->setBusArrangements(ins.data(), inputCount, outs.data(), outputCount) != kResultOk) {
        throw VSTFailure("This effect does not accept mono/stereo audio with auxiliary inputs disabled.");
    }
    auxSilence_.assign(maxBlock, 0.0f);
    auxScratch_.assign(maxBlock, 0.0f);
    arrangeBuses(Vst::kInput, main, inputs_);
    arrangeBuses(Vst::kOutput, main, outputs_);
    if (processor_->canProcessSampleSize(Vst::kSample32) != kResultOk) {
        throw VSTFailure("Effect does not support 32-bit float processing.");
    }
    Vst::ProcessSetup processSetup{offline ? Vst::kOffline : Vst::kRealtime, Vst::kSample32, maxBlock,
                                   sampleRate};
    if (processor_->setupProcessing(processSetup) != kResultOk) {
        throw VSTFailure("Effect declined processing setup.");
    }
    if (component_->setActive(true) != kResultOk) {
        throw VSTFailure("Effect could not be activated.");
    }
    active_ = true;
    // Effects built on the SDK's own base classes answer "not implemented" here: that is
    // their way of having nothing to start, not a refusal.
    const tresult started = processor_->setProcessing(true);
    if (started != kResultOk && started != kNotImplemented) {
        throw VSTFailure("Effect could not start processing.");
    }
}

void Plugin::deactivate() {
    if (active_) {
        processor_->setProcessing(false);
        component_->setActive(false);
        active_ = false;
    }
    projectTime_ = 0;
}

bool Plugin::processBlock(float** inputs, float** outputs, int frames, bool offline) noexcept {
    if (inputs_.buffers.empty() || outputs_.buffers.empty() || frames < 0 || frames > maxBlock) {
        return false;
    }
    auto point = [](Buses& buses, float** channels) {
        std::vector<float*>& main = buses.pointers[0];
        for (size_t c = 0; c < main.size(); ++c) {
            main[c] = channels[c];
        }
        for (size_t b = 0; b < buses.buffers.size(); ++b) {
            buses.buffers[b].silenceFlags = 0;
            buses.buffers[b].channelBuffers32 = buses.pointers[b].data();
        }
    };
    point(inputs_, inputs);
    point(outputs_, outputs);

    Vst::ProcessContext context{};
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kProjectTimeMusicValid |
                    Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
    context.sampleRate = sampleRate_;
    context.projectTimeSamples = projectTime_;
    context.projectTimeMusic = static_cast<double>(projectTime_) / sampleRate_ * 2.0;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    Vst::ProcessData data;
    data.processMode = offline ? Vst::kOffline : Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(inputs_.buffers.size());
    data.numOutputs = static_cast<int32>(outputs_.buffers.size());
    data.inputs = inputs_.buffers.data();
    data.outputs = outputs_.buffers.data();
    data.outputParameterChanges = nullptr;
    data.inputEvents = nullptr;
    data.outputEvents = nullptr;
    data.processContext = &context;

    if (handler_.live) {
        liveChanges_.clear();
        if (handler_.dirty.exchange(false, std::memory_order_acq_rel)) {
            for (std::int32_t i = 0; i < handler_.parameterCount; ++i) {
                auto& flag = handler_.changed[static_cast<size_t>(i)];
                if (flag.load(std::memory_order_acquire) == 1 &&
                    flag.exchange(0, std::memory_order_acq_rel) == 1) {
                    liveChanges_.append(
                        handler_.ids[static_cast<size_t>(i)],
                        handler_.values[static_cast<size_t>(i)].load(std::memory_order_acquire));
                    if (liveChanges_.full()) {
                        // The rest follow in the next block.
                        handler_.dirty.store(true, std::memory_order_release);
                        break;
                    }
                }
            }
        }
        data.inputParameterChanges = &liveChanges_;
    } else {
        data.inputParameterChanges = &handler_;
    }

    if (processor_->process(data) != kResultOk) {
        return false;
    }
    if (!handler_.live) {
        handler_.clearQueues();
    }
    projectTime_ += frames;
    return true;
}

void Plugin::process(float** inputs, float** outputs, int frames, bool offline) {
    if (inputs_.buffers.empty() || outputs_.buffers.empty()) {
        throw VSTFailure("Effect has not been configured.");
    }
    if (!processBlock(inputs, outputs, frames, offline)) {
        throw VSTFailure("Effect failed while rendering audio.");
    }
}

void Plugin::flush() {
    std::vector<float> silence(4 * maxBlock, 0.0f);
    float* inputs[2] = {silence.data(), silence.data() + maxBlock};
    float* outputs[2] = {silence.data() + 2 * maxBlock, silence.data() + 3 * maxBlock};
    process(inputs, outputs, maxBlock, false);
}

} // namespace tq::vst
