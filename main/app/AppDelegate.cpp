#include "main/app/AppDelegate.hpp"

#include "main/app/ApplicationLook.hpp"
#include "main/app/BrindlewickAboutView.hpp"
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/BrandImages.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/WheelFocus.hpp"
#include "main/workspace/views/WidgetDialogs.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <csignal>

namespace tq {

AppDelegate::ContentFactory& AppDelegate::contentFactory() {
    static ContentFactory factory;
    return factory;
}

AppDelegate::AppDelegate(QObject* parent) : QObject(parent), startup_(this) {}

AppDelegate::~AppDelegate() {
    if (monitor_) qApp->removeEventFilter(monitor_);
    delete monitor_;
    delete window_.data();
}

void AppDelegate::launch() {
    // The logos that the empty workspace and the footer show are drawn from their vector sources
    // on the thread pool while the window is built; a view that needs one first waits only for
    // what is left of it.
    // The menu bar's style icon (its overflow button) is read through the image format plug-ins,
    // which Qt loads, every one, the first time an image file is read: they are loaded after the
    // logos, while the root view is built. (Loading them at once held the main thread: a plug-in's
    // loading holds the dynamic loader's lock that starting a thread also takes.)
    // Scratch folders that copies of the program killed mid-export left behind (theirs alone:
    // a running copy holds its own).
    QThreadPool::globalInstance()->start([] { sweepAbandonedScratchFolders(); });
    QThreadPool::globalInstance()->start([] {
        BrandImages::brindlewick();
        BrandImages::lorvane();
        QImageReader::supportedImageFormats();
    });
    studio_ = std::make_unique<Studio>();
    // A write past a file-size limit fails with "File too large" instead of ending the program
    // (helpers inherit this and report it the same way).
    ::signal(SIGXFSZ, SIG_IGN);
    // Settings that cannot be written are told where the user looks, once; at quit, in a dialog.
    applicationSettingsSaving().setReporter([studio = QPointer<Studio>(studio_.get())](const QString& message) {
        if (studio) studio->setStatus(message);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
        SettingsSaving& saving = applicationSettingsSaving();
        const bool toldBefore = saving.told();
        const QString problem = saving.save(false);
        if (problem.isEmpty() || toldBefore) return;
        AlertRequest request;
        request.message = problem;
        request.informative = QStringLiteral("The changes to your settings since the last time they were saved "
                                             "are lost. Free some space or fix the folder and change them again.");
        request.buttons = {QStringLiteral("OK")};
        Dialogs::current().alert(request);
    });
    if (preloadDocuments && !pendingOpenURLs_.isEmpty()) preloadDocuments(pendingOpenURLs_);

    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileName));
    if (application) installApplicationLook(*application);
    static WidgetDialogs dialogs;
    Dialogs::install(&dialogs);

    auto* window = new QMainWindow();
    window->setWindowTitle(QString::fromLatin1(windowTitle));
    window->resize(1420, 910);
    window->setMinimumSize(1080, 800);
    QPalette background = window->palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.135f, 0.15f, 0.17f));
    window->setPalette(background);
    window->setAutoFillBackground(true);
    window_ = window;
    if (const ContentFactory& factory = contentFactory()) window->setCentralWidget(factory(*studio_, *this));

    centreOnScreen(window);
    window->show();
    window->raise();
    window->activateWindow();

    EventMonitor::Routes routes;
    routes.owner = this;
    routes.mainWindow = [this]() -> QWidget* { return window_; };
    routes.undo = [this] { studio_->undo(); };
    routes.redo = [this] { studio_->redo(); };
    routes.customShortcuts = [this](QKeyEvent* event) {
        return WorkspaceTools::shared().handle(event, *studio_);
    };
    monitor_ = new EventMonitor(std::move(routes), &ToolWindows::shared());
    qApp->installEventFilter(monitor_);
    WheelFocus::install();
    FieldFocus::install();

    if (buildMenus) buildMenus(*this);
    // The least size is the content's: a menu bar inside the window adds its height, else the
    // bottom bar would lie below the window's edge.
    if (QWidget* bar = window->menuWidget()) window->setMinimumHeight(800 + bar->sizeHint().height());

    // The status row says while the sound server keeps the device list waiting (it is asked for in
    // the background once the window has been drawn), and gives back what it said before once the
    // list came.
    AudioHardware& hardware = AudioHardware::shared();
    struct Said {
        QString shown, before;
    };
    const auto showServerState = [studio = studio_.get(), &hardware, said = std::make_shared<Said>()] {
        const QString text = hardware.listStateText();
        if (text == said->shown) return;
        if (said->shown.isEmpty())
            said->before = studio->status();
        else if (studio->status() != said->shown)
            said->before.clear(); // something else was said meanwhile: it stays
        if (said->shown.isEmpty() || studio->status() == said->shown)
            studio->setStatus(text.isEmpty() ? said->before : text);
        said->shown = text;
    };
    connect(&hardware, &AudioHardware::listStateChanged, studio_.get(), showServerState);
    showServerState();

    // The brand pictures, the splash and the handed-over documents come once the window has been
    // drawn: drawing the pictures (the splash's from its vector source at 1360 px) and building the
    // splash would take the time and the cores that the window's first frame needs. The documents'
    // read began with the program at a lower priority (preloadDocuments); opening them takes it
    // over. A document handed over meanwhile queues behind them. The pictures are drawn on the
    // thread pool; the logo becomes the application's icon when it is drawn.
    waitingForWindow_ = true;
    afterFirstExpose(window, [this, window = QPointer<QWidget>(window)] {
        QThreadPool::globalInstance()->start([] {
            BrandImages::startup();
            if (BrandImages::brindlewick())
                QMetaObject::invokeMethod(qApp, [] {
                    if (const auto& logo = BrandImages::brindlewick())
                        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*logo)));
                }, Qt::QueuedConnection);
        });
        waitingForWindow_ = false;
        openPending();
        if (window) startup_.show(window);
        askForDevicesWhenIdle();
    });
}

void AppDelegate::askForDevicesWhenIdle() {
    const auto ask = [] {
        AudioHardware& hardware = AudioHardware::shared();
        if (hardware.listState() != AudioHardware::ListState::ready) hardware.requestRefresh();
    };
    if (!studio_->busy()) return ask();
    // The documents' read holds the cores: the list is asked for once they have come and been
    // drawn, or after three seconds at most (a play asks for it itself).
    auto* watch = new QObject(this);
    const auto once = [watch, ask] {
        if (watch->property("asked").toBool()) return;
        watch->setProperty("asked", true);
        watch->deleteLater();
        ask();
    };
    connect(studio_.get(), &Studio::busyChanged, watch, [this, watch, once] {
        if (!studio_->busy()) QTimer::singleShot(100, watch, once);
    });
    QTimer::singleShot(3000, watch, once);
}

void AppDelegate::openPending() {
    const QStringList pending = std::exchange(pendingOpenURLs_, {});
    if (!pending.isEmpty() && openDocuments) openDocuments(pending);
}

void AppDelegate::afterFirstExpose(QWidget* window, std::function<void()> then) {
    class Watch : public QObject {
      public:
        Watch(QObject* parent, std::function<void()> then) : QObject(parent), then_(std::move(then)) {
            // A window that is never exposed (minimised at start) does not keep them waiting.
            QTimer::singleShot(1000, this, [this] { run(); });
        }
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Expose) QTimer::singleShot(0, this, [this] { run(); });
            return false;
        }
        void run() {
            if (!then_) return;
            std::exchange(then_, {})();
            deleteLater();
        }

      private:
        std::function<void()> then_;
    };
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || handle->isExposed()) return then();
    handle->installEventFilter(new Watch(this, std::move(then)));
}

void AppDelegate::open(const QStringList& files) {
    if (!window_ || !openDocuments || waitingForWindow_) {
        pendingOpenURLs_ += files;
        return;
    }
    openDocuments(files);
}

void AppDelegate::showAbout(std::function<void()> openManual) {
    ToolWindows::shared().show(QString::fromLatin1(BrindlewickAboutView::toolTitle),
                               new BrindlewickAboutView(std::move(openManual)),
                               BrindlewickAboutView::windowWidth, BrindlewickAboutView::windowHeight);
}

} // namespace tq

#include "moc_AppDelegate.cpp"
