#include "live/VSTHost/editor/LiveEditorWindow.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace tq::vst {

LiveEditorWindow::LiveEditorWindow(const QString& title, int width, int height, bool resizable,
                                   const QString& geometryKey, const TqEditorWindowEvents* events)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint),
      content_(new QWidget(this)), resizable_(resizable), geometryKey_(geometryKey), events_(events) {
    setWindowTitle(title);
    // The plug-in's view becomes an X11 child of this widget's own native window.
    content_->setAttribute(Qt::WA_NativeWindow);
    setContentSize(width, height);
}

unsigned long LiveEditorWindow::contentId() {
    return static_cast<unsigned long>(content_->winId());
}

void LiveEditorWindow::setContentSize(int width, int height) {
    if (resizable_) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width, height);
    } else {
        setFixedSize(width, height);
    }
    content_->setGeometry(0, 0, width, height);
}

void LiveEditorWindow::centre() {
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void LiveEditorWindow::place() {
    centre();
    const QVariant stored = geometryKey_.isEmpty() ? QVariant() : QSettings().value(geometryKey_);
    const QRectF saved = stored.toRectF();
    const bool usable = stored.isValid() && std::isfinite(saved.x()) && std::isfinite(saved.y()) &&
                        saved.width() >= 100 && saved.height() >= 50;
    if (usable) {
        if (resizable_) {
            int width = static_cast<int>(saved.width());
            int height = static_cast<int>(saved.height());
            if (events_ != nullptr && events_->constrain != nullptr) {
                events_->constrain(events_->context, &width, &height);
            }
            if (width >= 100 && width <= 9999 && height >= 50 && height <= 9999) {
                setContentSize(width, height);
                if (events_ != nullptr && events_->resized != nullptr) {
                    events_->resized(events_->context, width, height);
                }
            }
        }
        QRect frame(QPoint(static_cast<int>(std::floor(saved.x())), static_cast<int>(std::floor(saved.y()))),
                    size());
        QScreen* home = nullptr;
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().intersects(frame)) {
                home = screen;
                break;
            }
        }
        if (home != nullptr) {
            const QRect area = home->availableGeometry();
            frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
            frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
            move(frame.topLeft());
        } else {
            centre();
        }
    }
    placed_ = true;
    show();
    raise();
    activateWindow();
    saveFrame();
}

void LiveEditorWindow::dispose() {
    saveFrame();
    events_ = nullptr;
    placed_ = false;
    hide();
    deleteLater();
}

void LiveEditorWindow::saveFrame() {
    if (geometryKey_.isEmpty()) {
        return;
    }
    QSettings().setValue(geometryKey_, QRectF(geometry()));
}

void LiveEditorWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (placed_) {
        saveFrame();
    }
}

void LiveEditorWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->setGeometry(0, 0, width(), height());
    if (!placed_ || events_ == nullptr) {
        return;
    }
    if (resizable_ && !constraining_ && events_->constrain != nullptr) {
        int width = this->width();
        int height = this->height();
        events_->constrain(events_->context, &width, &height);
        if (width != this->width() || height != this->height()) {
            constraining_ = true;
            resize(width, height);
            constraining_ = false;
            return;
        }
    }
    if (events_->resized != nullptr) {
        events_->resized(events_->context, width(), height());
    }
    saveFrame();
}

void LiveEditorWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    const TqEditorWindowEvents* events = events_;
    events_ = nullptr;
    placed_ = false;
    if (events != nullptr && events->closing != nullptr) {
        events->closing(events->context);
    }
    event->accept();
    deleteLater();
}

} // namespace tq::vst

namespace {

using tq::vst::LiveEditorWindow;

bool guiReady() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

LiveEditorWindow* asWindow(void* window) {
    return static_cast<LiveEditorWindow*>(window);
}
QWidget* asView(void* view) {
    return static_cast<QWidget*>(view);
}

void* openWindow(const char* title, int width, int height, int resizable, const char* geometryKey,
                 const TqEditorWindowEvents* events) {
    if (!guiReady()) {
        return nullptr;
    }
    return new LiveEditorWindow(QString::fromUtf8(title), width, height, resizable != 0,
                                QString::fromUtf8(geometryKey), events);
}

unsigned long windowContent(void* window) {
    return asWindow(window)->contentId();
}
void placeWindow(void* window) {
    asWindow(window)->place();
}
void setWindowTitle(void* window, const char* title) {
    asWindow(window)->setWindowTitle(QString::fromUtf8(title));
}
void setWindowContentSize(void* window, int width, int height) {
    asWindow(window)->setContentSize(width, height);
}
void raiseWindow(void* window) {
    asWindow(window)->show();
    asWindow(window)->raise();
    asWindow(window)->activateWindow();
}
void closeWindow(void* window) {
    asWindow(window)->dispose();
}

unsigned long viewContent(void* view) {
    return guiReady() ? static_cast<unsigned long>(asView(view)->winId()) : 0;
}
void setViewSize(void* view, int width, int height) {
    asView(view)->resize(width, height);
}
void raiseViewWindow(void* view) {
    QWidget* top = asView(view)->window();
    top->show();
    top->raise();
    top->activateWindow();
}

void* watchFd(int fd, void (*ready)(void*, int), void* context) {
    if (!guiReady()) {
        return nullptr;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [ready, context, fd] { ready(context, fd); });
    return notifier;
}

void* startTimer(int milliseconds, void (*fire)(void*), void* context) {
    if (!guiReady()) {
        return nullptr;
    }
    auto* timer = new QTimer();
    timer->setInterval(std::max(milliseconds, 1));
    QObject::connect(timer, &QTimer::timeout, timer, [fire, context] { fire(context); });
    timer->start();
    return timer;
}

void cancel(void* token) {
    auto* object = static_cast<QObject*>(token);
    if (object == nullptr) {
        return;
    }
    if (auto* timer = qobject_cast<QTimer*>(object)) {
        timer->stop();
    } else if (auto* notifier = qobject_cast<QSocketNotifier*>(object)) {
        notifier->setEnabled(false);
    }
    // The callback that cancels may still be running on this object: delete it afterwards.
    object->disconnect();
    object->deleteLater();
}

const TqEditorServices services = {TQ_EDITOR_SERVICES_VERSION,
                                   openWindow,
                                   windowContent,
                                   placeWindow,
                                   setWindowTitle,
                                   setWindowContentSize,
                                   raiseWindow,
                                   closeWindow,
                                   viewContent,
                                   setViewSize,
                                   raiseViewWindow,
                                   watchFd,
                                   startTimer,
                                   cancel};

} // namespace

extern "C" __attribute__((visibility("default"))) const TqEditorServices* tqLiveEditorServices() {
    return &services;
}

#include "moc_LiveEditorWindow.cpp"
