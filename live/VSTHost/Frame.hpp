#pragma once

#include "live/VSTHost/OwnedInterface.hpp"
#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace tq::vst {

// Where a Frame's editor is shown: a window of its own or a host view it is embedded in.
class FrameHost {
  public:
    virtual ~FrameHost() = default;
    // Makes the window's content (or the parent view) this many view units large.
    virtual void resizeContent(int width, int height) = 0;
};

// The event loop that runs the editors. On Linux a plug-in has no loop of its own: the host
// lends it one through IRunLoop, and this is the host's side of that loan (the application's
// Qt event loop in the live library, the helper's loop in the host program).
class RunLoop {
  public:
    virtual ~RunLoop() = default;
    // Both return a token for cancel(); null when the loop refuses.
    virtual void* watchFd(int fd, void (*ready)(void* context, int fd), void* context) = 0;
    virtual void* startTimer(int milliseconds, void (*fire)(void* context), void* context) = 0;
    virtual void cancel(void* token) = 0;
};

// The plug frame of one editor view: takes the view's resize requests and lends it the run
// loop. Main thread only.
class Frame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
  public:
    Frame(FrameHost* host, RunLoop* loop) : host_(host), loop_(loop) {}
    virtual ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    void setHost(FrameHost* host) { host_ = host; }
    FrameHost* host() const { return host_; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    TQ_VST_OWNED_REFCOUNT
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Cancels every handler and timer the plug-in left registered.
    void cancelAll();

  private:
    struct Registration {
        void* handler;
        bool timer;
        void* token;
    };
    void cancelFor(void* handler, bool timer);

    FrameHost* host_;
    RunLoop* loop_;
    std::vector<Registration> registrations_;
};

} // namespace tq::vst
