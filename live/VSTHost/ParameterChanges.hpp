#pragma once

#include "live/VSTHost/OwnedInterface.hpp"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <memory>
#include <vector>

namespace tq::vst {

// One parameter's value for the next process call. It keeps a single point: the sample offset
// of a change is not used by this host.
class Queue : public Steinberg::Vst::IParamValueQueue {
  public:
    explicit Queue(Steinberg::Vst::ParamID id = 0, double value = 0) : id_(id), value_(value) {}

    void reset(Steinberg::Vst::ParamID id, double value) {
        id_ = id;
        value_ = value;
    }
    double value() const { return value_; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    TQ_VST_OWNED_REFCOUNT
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

  private:
    Steinberg::Vst::ParamID id_;
    double value_;
};

// Parameter changes for non-real-time use: queues are allocated as ids arrive and deleted after
// each process call.
class Changes : public Steinberg::Vst::IParameterChanges {
  public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    TQ_VST_OWNED_REFCOUNT
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    // Queues (or replaces) one value for the next process call.
    void queue(Steinberg::Vst::ParamID id, double value);
    void clearQueues() { queues_.clear(); }

  private:
    std::vector<std::unique_ptr<Queue>> queues_;
};

// Parameter changes for the render thread: a fixed pool of queues, refilled for every block,
// never allocating and never searching for an existing id.
class LiveChanges : public Steinberg::Vst::IParameterChanges {
  public:
    static constexpr int capacity = 512;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    TQ_VST_OWNED_REFCOUNT
    Steinberg::int32 PLUGIN_API getParameterCount() override { return count_; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    void clear() { count_ = 0; }
    bool full() const { return count_ >= capacity; }
    // Appends without any check beyond capacity; the caller tests full() first.
    void append(Steinberg::Vst::ParamID id, double value) { queues_[count_++].reset(id, value); }

  private:
    std::array<Queue, capacity> queues_;
    Steinberg::int32 count_ = 0;
};

} // namespace tq::vst
