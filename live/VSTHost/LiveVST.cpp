#include "live/VSTHost/LiveVST.hpp"

#include "live/LiveError.hpp"
#include "live/TonquillLive.h"
#include "live/VSTHost/VSTFailure.hpp"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace tq::vst {

namespace {

const char* const noEditor = "This VST3 effect has no graphical editor.";
const char* const noLinuxEditor = "This VST3 effect has no Linux graphical editor.";
const char* const editorFailed = "Could not open the native plug-in editor.";

} // namespace

LiveVST::LiveVST(const std::string& bundlePath, const std::string& classID, const std::string& statePath)
    : geometryKey_("Tonquill.VSTWindow." + classID), frame_(this, &runLoop_),
      scratchLeft_(Plugin::maxBlock, 0.0f), scratchRight_(Plugin::maxBlock, 0.0f) {
    plugin_ = std::make_unique<Plugin>(bundlePath);
    plugin_->load(classID);
    plugin_->restore(statePath);

    Handler& handler = plugin_->handler();
    if (Vst::IEditController* controller = plugin_->controller()) {
        const int32 count = std::min<int32>(controller->getParameterCount(), Handler::maxParameters);
        std::int32_t filled = 0;
        for (int32 i = 0; i < count; ++i) {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) != kResultOk) {
                continue;
            }
            const size_t slot = static_cast<size_t>(filled++);
            handler.ids[slot] = info.id;
            handler.values[slot].exchange(controller->getParamNormalized(info.id));
            handler.changed[slot].store(1);
        }
        handler.parameterCount = filled;
    }
    // The table carries every value now, so the queued copies from restore are not needed.
    handler.clearQueues();
    if (handler.parameterCount > 0) {
        handler.dirty.store(true);
    }
    handler.live = true;
}

LiveVST::~LiveVST() {
    detach(true);
    frame_.cancelAll();
}

void LiveVST::configure(int channels, double sampleRate) {
    plugin_->deactivate();
    plugin_->setup(sampleRate, channels, false);
}

bool LiveVST::process(float* left, float* right, int frames) noexcept {
    const bool stereo = plugin_->channels() == 2;
    for (int offset = 0; offset < frames; offset += Plugin::maxBlock) {
        const int chunk = std::min(frames - offset, Plugin::maxBlock);
        std::fill_n(scratchLeft_.data(), chunk, 0.0f);
        std::fill_n(scratchRight_.data(), chunk, 0.0f);
        // A mono caller may pass no right channel at all.
        float* inputs[2] = {left + offset, right != nullptr ? right + offset : nullptr};
        float* outputs[2] = {scratchLeft_.data(), scratchRight_.data()};
        if (!plugin_->processBlock(inputs, outputs, chunk, false)) {
            return false;
        }
        std::copy_n(scratchLeft_.data(), chunk, left + offset);
        if (stereo) {
            std::copy_n(scratchRight_.data(), chunk, right + offset);
        }
    }
    return true;
}

void LiveVST::save(const std::string& path) {
    if (plugin_->active()) {
        plugin_->flush();
    }
    plugin_->save(path);
}

std::string LiveVST::windowTitle() const {
    return "Lorvane Brindlewick \u00b7 " + name_;
}

void LiveVST::setName(const std::string& name) {
    name_ = name;
    if (window_ != nullptr) {
        services().setWindowTitle(window_, windowTitle().c_str());
    }
}

const TqEditorServices& LiveVST::services() {
    const TqEditorServices* services = editorServices();
    if (services == nullptr) {
        throw VSTFailure(editorFailed);
    }
    return *services;
}

IPlugView* LiveVST::createEditorView(ViewRect& size) {
    if (plugin_->controller() == nullptr) {
        throw VSTFailure(noEditor);
    }
    IPlugView* view = plugin_->controller()->createView(Vst::ViewType::kEditor);
    if (view == nullptr) {
        throw VSTFailure(noLinuxEditor);
    }
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultOk) {
        view->release();
        throw VSTFailure(noLinuxEditor);
    }
    if (view->getSize(&size) != kResultOk || size.getWidth() < 100 || size.getHeight() < 50) {
        size = ViewRect(0, 0, 800, 500);
    }
    return view;
}

void LiveVST::show() {
    if (parentView_ != nullptr) {
        services().raiseViewWindow(parentView_);
        return;
    }
    if (window_ != nullptr) {
        services().raiseWindow(window_);
        return;
    }
    ViewRect size;
    IPlugView* view = createEditorView(size);
    const TqEditorServices* svc = editorServices();
    events_ = {this, &LiveVST::windowResized, &LiveVST::windowConstrain, &LiveVST::windowClosing};
    void* window = svc == nullptr
                       ? nullptr
                       : svc->openWindow(windowTitle().c_str(), size.getWidth(), size.getHeight(),
                                         view->canResize() == kResultTrue, geometryKey_.c_str(), &events_);
    if (window == nullptr) {
        view->release();
        throw VSTFailure(editorFailed);
    }
    window_ = window;
    plugView_ = view;
    frame_.setHost(this);
    view->setFrame(&frame_);
    const unsigned long content = svc->windowContent(window);
    if (content == 0 ||
        view->attached(reinterpret_cast<void*>(content), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        detach(true);
        throw VSTFailure(editorFailed);
    }
    ViewRect rect(0, 0, size.getWidth(), size.getHeight());
    view->onSize(&rect);
    svc->placeWindow(window);
}

void LiveVST::attach(void* view) {
    if (view == parentView_ && plugView_ != nullptr) {
        return;
    }
    detach(true);
    ViewRect size;
    IPlugView* editor = nullptr;
    try {
        editor = createEditorView(size);
    } catch (...) {
        detach(true);
        throw;
    }
    const TqEditorServices* svc = editorServices();
    const unsigned long content = svc != nullptr && view != nullptr ? svc->viewContent(view) : 0;
    if (content == 0) {
        editor->release();
        throw VSTFailure("The plug-in editor could not attach inside the rack.");
    }
    parentView_ = view;
    plugView_ = editor;
    svc->setViewSize(view, size.getWidth(), size.getHeight());
    frame_.setHost(this);
    editor->setFrame(&frame_);
    if (editor->attached(reinterpret_cast<void*>(content), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        detach(true);
        throw VSTFailure("The plug-in editor could not attach inside the rack.");
    }
    ViewRect rect(0, 0, size.getWidth(), size.getHeight());
    editor->onSize(&rect);
}

void LiveVST::detachFrom(void* view) {
    if (view != nullptr && view == parentView_) {
        detach(true);
    }
}

void LiveVST::detach(bool closeWindow) {
    void* window = window_;
    window_ = nullptr;
    if (plugView_ != nullptr) {
        plugView_->removed();
        plugView_->setFrame(nullptr);
        plugView_->release();
        plugView_ = nullptr;
    }
    // Whatever the editor left registered must not fire into a view that is gone.
    frame_.cancelAll();
    frame_.setHost(nullptr);
    parentView_ = nullptr;
    if (window != nullptr && closeWindow) {
        // Saves the frame, stops the window's events, then closes it.
        services().closeWindow(window);
    }
}

void LiveVST::resizeContent(int width, int height) {
    const TqEditorServices* svc = editorServices();
    if (svc == nullptr) {
        return;
    }
    if (window_ != nullptr) {
        svc->setWindowContentSize(window_, width, height);
    } else if (parentView_ != nullptr) {
        svc->setViewSize(parentView_, width, height);
    }
}

void LiveVST::windowResized(void* context, int width, int height) {
    auto* self = static_cast<LiveVST*>(context);
    if (self->plugView_ != nullptr) {
        ViewRect rect(0, 0, width, height);
        self->plugView_->onSize(&rect);
    }
}

void LiveVST::windowConstrain(void* context, int* width, int* height) {
    auto* self = static_cast<LiveVST*>(context);
    if (self->plugView_ == nullptr) {
        return;
    }
    ViewRect rect(0, 0, *width, *height);
    if (self->plugView_->checkSizeConstraint(&rect) == kResultOk) {
        *width = rect.getWidth();
        *height = rect.getHeight();
    }
}

void LiveVST::windowClosing(void* context) {
    // The window closes itself: only the editor is taken out of it.
    static_cast<LiveVST*>(context)->detach(false);
}

} // namespace tq::vst

struct TqLiveVST {
    tq::vst::LiveVST effect;
};

namespace {

const char* text(const char* value) {
    return value != nullptr ? value : "";
}

// Runs a main-thread operation: any failure becomes the thread's message and a 0 result.
template <class Operation> int guarded(Operation&& operation) {
    try {
        operation();
        return 1;
    } catch (const std::exception& failure) {
        tq::live::setLiveError(failure.what());
    } catch (...) {
        tq::live::setLiveError("The VST3 effect failed.");
    }
    return 0;
}

// Runs a main-thread operation whose failure the interface does not report: it must not replace
// the message of an earlier failure that the caller may be about to read.
template <class Operation> void quietly(Operation&& operation) noexcept {
    try {
        operation();
    } catch (...) {
    }
}

} // namespace

extern "C" {

TqLiveVST* tq_vst_create(const char* bundlePath, const char* classID, const char* statePath) {
    TqLiveVST* vst = nullptr;
    guarded([&] { vst = new TqLiveVST{{text(bundlePath), text(classID), text(statePath)}}; });
    return vst;
}

int tq_vst_configure(TqLiveVST* vst, int channels, double sampleRate) {
    return guarded([&] { vst->effect.configure(channels, sampleRate); });
}

int tq_vst_attach(TqLiveVST* vst, void* view) {
    return guarded([&] { vst->effect.attach(view); });
}

void tq_vst_detach(TqLiveVST* vst, void* view) {
    quietly([&] { vst->effect.detachFrom(view); });
}

void tq_vst_name(TqLiveVST* vst, const char* name) {
    quietly([&] { vst->effect.setName(text(name)); });
}

int tq_vst_show(TqLiveVST* vst) {
    return guarded([&] { vst->effect.show(); });
}

int tq_vst_save(TqLiveVST* vst, const char* path) {
    return guarded([&] { vst->effect.save(text(path)); });
}

int tq_vst_process(TqLiveVST* vst, float* left, float* right, int frames) {
    if (frames <= 0) {
        return 1;
    }
    return vst->effect.process(left, right, frames) ? 1 : 0;
}

void tq_vst_free(TqLiveVST* vst) {
    if (vst != nullptr) {
        quietly([&] { delete vst; });
    }
}

const char* tq_vst_error(void) {
    return tq::live::liveErrorText();
}

} // extern "C"
