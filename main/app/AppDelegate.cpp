#include "main/app/AppDelegate.hpp"

#include "main/app/ApplicationLook.hpp"
#include "main/app/BrindlewickAboutView.hpp"
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/BrandImages.hpp"
#include "main/workspace/views/WidgetDialogs.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QThreadPool>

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
    // The brand pictures (the splash's is drawn at 1360 px from its vector source) are drawn on the
    // thread pool while the window is built; whoever asks first waits for them.
    QThreadPool::globalInstance()->start([] {
        BrandImages::startup();
        BrandImages::brindlewick();
    });
    studio_ = std::make_unique<Studio>();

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

    if (const auto& logo = BrandImages::brindlewick())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*logo)));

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

    if (buildMenus) buildMenus(*this);
    startup_.show(window);

    // The status row says while the sound server keeps the device list waiting (it was asked for
    // in the background), and gives back what it said before once the list came.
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

    const QStringList pending = std::exchange(pendingOpenURLs_, {});
    if (!pending.isEmpty() && openDocuments) openDocuments(pending);
}

void AppDelegate::open(const QStringList& files) {
    if (!window_ || !openDocuments) {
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
