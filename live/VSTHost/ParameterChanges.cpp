#include "live/VSTHost/ParameterChanges.hpp"

using namespace Steinberg;

namespace tq::vst {

tresult PLUGIN_API Queue::queryInterface(const TUID iid, void** obj) {
    return answerInterface<Vst::IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API Queue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) {
    if (index != 0) {
        return kInvalidArgument;
    }
    sampleOffset = 0;
    value = value_;
    return kResultOk;
}

tresult PLUGIN_API Queue::addPoint(int32, Vst::ParamValue value, int32& index) {
    value_ = value;
    index = 0;
    return kResultOk;
}

tresult PLUGIN_API Changes::queryInterface(const TUID iid, void** obj) {
    return answerInterface<Vst::IParameterChanges>(this, iid, obj);
}

int32 PLUGIN_API Changes::getParameterCount() {
    return static_cast<int32>(queues_.size());
}

Vst::IParamValueQueue* PLUGIN_API Changes::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) {
        return nullptr;
    }
    return queues_[static_cast<size_t>(index)].get();
}

Vst::IParamValueQueue* PLUGIN_API Changes::addParameterData(const Vst::ParamID& id, int32& index) {
    for (size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    }
    queues_.push_back(std::make_unique<Queue>(id, 0.0));
    index = static_cast<int32>(queues_.size() - 1);
    return queues_.back().get();
}

void Changes::queue(Vst::ParamID id, double value) {
    int32 index = 0;
    int32 point = 0;
    addParameterData(id, index)->addPoint(0, value, point);
}

tresult PLUGIN_API LiveChanges::queryInterface(const TUID iid, void** obj) {
    return answerInterface<Vst::IParameterChanges>(this, iid, obj);
}

Vst::IParamValueQueue* PLUGIN_API LiveChanges::getParameterData(int32 index) {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    return &queues_[static_cast<size_t>(index)];
}

Vst::IParamValueQueue* PLUGIN_API LiveChanges::addParameterData(const Vst::ParamID& id, int32& index) {
    if (full()) {
        return nullptr;
    }
    index = count_;
    queues_[static_cast<size_t>(count_)].reset(id, 0.0);
    ++count_;
    return &queues_[static_cast<size_t>(index)];
}

} // namespace tq::vst
