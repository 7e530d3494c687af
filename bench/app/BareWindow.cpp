// The launch benchmark's yardstick: a bare Qt Widgets window of the main window's size, timed like
// Marrowdeck (its first expose printed as "TQ_LAUNCH window-shown MS", milliseconds since the Unix
// epoch), then left idle until it is ended.
#include <QApplication>
#include <QDateTime>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class Probe : public QObject {
  public:
    explicit Probe(QWidget* window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!shown_ && event->type() == QEvent::Expose && watched == window_->windowHandle()) {
            shown_ = true;
            std::fprintf(stderr, "TQ_LAUNCH window-shown %lld\n",
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stderr);
        }
        return false;
    }

  private:
    QWidget* window_;
    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1420, 910);
    window.setWindowTitle(QStringLiteral("Bare window"));
    Probe probe(&window);
    application.installEventFilter(&probe);
    window.show();
    return application.exec();
}
