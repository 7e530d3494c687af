#pragma once

#include "pluginterfaces/base/funknown.h"

namespace tq::vst {

// The host objects of this folder belong to a Plugin (or LiveVST) and live exactly as long as
// it does, so their reference counts are not used: addRef and release do nothing and answer 1.
#define TQ_VST_OWNED_REFCOUNT                                                                                \
    Steinberg::uint32 PLUGIN_API addRef() override {                                                         \
        return 1;                                                                                            \
    }                                                                                                        \
    Steinberg::uint32 PLUGIN_API release() override {                                                        \
        return 1;                                                                                            \
    }

// Answers one interface and FUnknown, nothing else.
template <class Interface>
Steinberg::tresult answerInterface(Interface* self, const Steinberg::TUID iid, void** obj) {
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
        *obj = self;
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

} // namespace tq::vst
