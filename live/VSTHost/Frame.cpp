#include "live/VSTHost/Frame.hpp"

using namespace Steinberg;

namespace tq::vst {

Frame::~Frame() {
    cancelAll();
}

tresult PLUGIN_API Frame::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API Frame::resizeView(IPlugView* view, ViewRect* newSize) {
    if (newSize == nullptr || newSize->getWidth() < 100 || newSize->getHeight() < 50) {
        return kInvalidArgument;
    }
    if (host_ != nullptr) {
        host_->resizeContent(newSize->getWidth(), newSize->getHeight());
    }
    if (view != nullptr) {
        view->onSize(newSize);
    }
    return kResultOk;
}

namespace {

void fdReady(void* context, int fd) {
    static_cast<Linux::IEventHandler*>(context)->onFDIsSet(fd);
}

void timerFired(void* context) {
    static_cast<Linux::ITimerHandler*>(context)->onTimer();
}

} // namespace

tresult PLUGIN_API Frame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (handler == nullptr || loop_ == nullptr) {
        return kInvalidArgument;
    }
    void* token = loop_->watchFd(fd, fdReady, handler);
    if (token == nullptr) {
        return kResultFalse;
    }
    registrations_.push_back({handler, false, token});
    return kResultOk;
}

tresult PLUGIN_API Frame::unregisterEventHandler(Linux::IEventHandler* handler) {
    cancelFor(handler, false);
    return kResultOk;
}

tresult PLUGIN_API Frame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) {
    if (handler == nullptr || loop_ == nullptr) {
        return kInvalidArgument;
    }
    void* token = loop_->startTimer(static_cast<int>(ms), timerFired, handler);
    if (token == nullptr) {
        return kResultFalse;
    }
    registrations_.push_back({handler, true, token});
    return kResultOk;
}

tresult PLUGIN_API Frame::unregisterTimer(Linux::ITimerHandler* handler) {
    cancelFor(handler, true);
    return kResultOk;
}

void Frame::cancelFor(void* handler, bool timer) {
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if (it->handler == handler && it->timer == timer) {
            loop_->cancel(it->token);
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
}

void Frame::cancelAll() {
    for (const Registration& r : registrations_) {
        loop_->cancel(r.token);
    }
    registrations_.clear();
}

} // namespace tq::vst
