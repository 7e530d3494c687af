#pragma once

#include "live/VSTHost/EditorServices.hpp"
#include "live/VSTHost/Frame.hpp"

namespace tq::vst {

// Qt's event loop, reached through the editor services, as the run loop an editor's Frame lends
// to the plug-in. Main thread only; refuses (null tokens) when the services are unavailable.
class EditorRunLoop : public RunLoop {
  public:
    void* watchFd(int fd, void (*ready)(void*, int), void* context) override;
    void* startTimer(int milliseconds, void (*fire)(void*), void* context) override;
    void cancel(void* token) override;
};

} // namespace tq::vst
