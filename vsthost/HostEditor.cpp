// The editor operation: the effect's own view in a window of the helper, on Qt's event loop
// (windows and run loop come from TonquillLiveEditor), saving the state file every 0.4 s until
// the application asks it to end (an empty file at the state path + ".close") or the user closes
// the window. VST3 views on Linux embed into an X11 window, so the helper always runs Qt on xcb.
#include "live/VSTHost/EditorServices.hpp"
#include "live/VSTHost/Frame.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "vsthost/HostOperations.hpp"

#include "pluginterfaces/gui/iplugview.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

extern "C" const TqEditorServices* tqLiveEditorServices();

using namespace Steinberg;

namespace tq::host {

namespace {

const char* const windowTitle = "Lorvane Brindlewick \u00B7 VST3 rack editor";
constexpr int saveInterval = 400; // milliseconds

// The plug-in's run loop: Qt's, through the editor services linked into this program.
class ServicesRunLoop : public vst::RunLoop {
  public:
    explicit ServicesRunLoop(const TqEditorServices& services) : services_(services) {}
    void* watchFd(int fd, void (*ready)(void*, int), void* context) override {
        return services_.watchFd(fd, ready, context);
    }
    void* startTimer(int milliseconds, void (*fire)(void*), void* context) override {
        return services_.startTimer(milliseconds, fire, context);
    }
    void cancel(void* token) override { services_.cancel(token); }

  private:
    const TqEditorServices& services_;
};

// The window delegate: periodic saves, the close request, the user's close and the view's
// resize requests. Everything arrives on the main thread, so a save never overlaps another.
class EditorSession : public vst::FrameHost {
  public:
    EditorSession(vst::Plugin& plugin, const TqEditorServices& services, std::string statePath)
        : plugin_(plugin), services_(services), statePath_(std::move(statePath)),
          closePath_(statePath_ + ".close") {}

    void* window = nullptr;
    IPlugView* view = nullptr;
    void* timer = nullptr;
    bool failed = false;

    // Saves the latest settings; a failure marks the session and is reported at once.
    bool save() {
        try {
            plugin_.flush();
            plugin_.save(statePath_);
            return true;
        } catch (const std::exception& failure) {
            failed = true;
            std::fprintf(stderr, "%s\n", failure.what());
            std::fflush(stderr);
            return false;
        }
    }

    void stop() { QCoreApplication::exit(0); }

    static void tick(void* context) {
        auto* self = static_cast<EditorSession*>(context);
        if (!self->save()) {
            self->stop();
            return;
        }
        struct stat info {};
        if (::stat(self->closePath_.c_str(), &info) == 0) {
            self->stop();
        }
    }

    static void closing(void* context) {
        auto* self = static_cast<EditorSession*>(context);
        // The window deletes itself after this call.
        self->window = nullptr;
        self->save();
        self->stop();
    }

    void resizeContent(int width, int height) override {
        if (window != nullptr) {
            services_.setWindowContentSize(window, width, height);
        }
    }

  private:
    vst::Plugin& plugin_;
    const TqEditorServices& services_;
    std::string statePath_;
    std::string closePath_;
};

// Standard error carries the helper's own messages, whose last line the application shows: Qt's
// notes (a missing runtime folder and the like) stay out of it.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

struct ViewReleaser {
    void operator()(IPlugView* view) const { view->release(); }
};

} // namespace

void runEditor(vst::Plugin& plugin, const std::string& statePath, int& argc, char** argv) {
    Vst::IEditController* controller = plugin.controller();
    if (controller == nullptr) {
        throw vst::VSTFailure("This plug-in has no editor controller.");
    }
    std::unique_ptr<IPlugView, ViewReleaser> view(controller->createView(Vst::ViewType::kEditor));
    if (!view) {
        throw vst::VSTFailure("This plug-in does not supply a graphical editor.");
    }
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        throw vst::VSTFailure("The plug-in editor does not support X11 window embedding.");
    }

    try {
        plugin.setup(48000, 2, false);
    } catch (const vst::VSTFailure&) {
        // A mono-only effect refuses stereo before it is activated: give it one channel.
        if (plugin.active()) {
            throw;
        }
        plugin.setup(48000, 1, false);
    }

    ViewRect size;
    int width = 800;
    int height = 500;
    if (view->getSize(&size) == kResultOk && size.getWidth() >= 100 && size.getHeight() >= 50) {
        width = size.getWidth();
        height = size.getHeight();
    }

    // Qt would abort without a display; the editor says so instead.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        throw vst::VSTFailure("The VST3 editor needs an X11 display.");
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qInstallMessageHandler(quietQt);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const TqEditorServices& services = *tqLiveEditorServices();
    ServicesRunLoop loop(services);
    EditorSession session(plugin, services, statePath);
    vst::Frame frame(&session, &loop);
    TqEditorWindowEvents events{&session, nullptr, nullptr, &EditorSession::closing};

    session.window = services.openWindow(windowTitle, width, height, 0, "", &events);
    const unsigned long content = session.window != nullptr ? services.windowContent(session.window) : 0;
    view->setFrame(&frame);
    if (content == 0 ||
        view->attached(reinterpret_cast<void*>(content), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        view->setFrame(nullptr);
        view.reset();
        frame.cancelAll();
        if (session.window != nullptr) {
            services.closeWindow(session.window);
        }
        throw vst::VSTFailure("The plug-in graphical editor could not attach.");
    }
    ViewRect rect(0, 0, width, height);
    view->onSize(&rect);
    session.view = view.get();

    session.timer = services.startTimer(saveInterval, &EditorSession::tick, &session);
    services.placeWindow(session.window);
    QApplication::exec();

    services.cancel(session.timer);
    session.save();
    view->removed();
    view->setFrame(nullptr);
    view.reset();
    frame.cancelAll();
    if (session.window != nullptr) {
        services.closeWindow(session.window);
        session.window = nullptr;
    }
    // Let the window and the cancelled timers go before the application object does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (session.failed) {
        throw vst::VSTFailure("Could not save the VST3 editor state. Rack settings have been retained.");
    }
}

} // namespace tq::host
