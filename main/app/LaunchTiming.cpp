#include "main/app/LaunchTiming.hpp"

#include "main/WaveView/WaveNSView.hpp"
#include "main/app/AppDelegate.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace tq {

namespace {

class LaunchProbe : public QObject {
  public:
    explicit LaunchProbe(AppDelegate& delegate) : QObject(&delegate), delegate_(delegate) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !windowShown_ && delegate_.window() &&
            watched == delegate_.window()->windowHandle()) {
            windowShown_ = true;
            report("window-shown");
        } else if (event->type() == QEvent::Paint && !waveformDrawn_) {
            // Checked once the paint is done: the canvas then holds what it drew.
            if (auto* canvas = qobject_cast<WaveNSView*>(watched); canvas && !canvas->overview()) {
                QPointer<WaveNSView> painted(canvas);
                QTimer::singleShot(0, this, [this, painted] {
                    Studio* studio = delegate_.studio();
                    if (waveformDrawn_ || !painted || !studio || !studio->hasFile() ||
                        painted->waveformGeometry().empty())
                        return;
                    waveformDrawn_ = true;
                    report("waveform-drawn");
                });
            }
        }
        return false;
    }

  private:
    static void report(const char* what) {
        std::fprintf(stderr, "TQ_LAUNCH %s %lld\n", what,
                     static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stderr);
    }

    AppDelegate& delegate_;
    bool windowShown_ = false;
    bool waveformDrawn_ = false;
};

} // namespace

void installLaunchTiming(AppDelegate& delegate) {
    const char* asked = std::getenv("TQ_LAUNCH_TIMING");
    if (!asked || !*asked) return;
    qApp->installEventFilter(new LaunchProbe(delegate));
}

} // namespace tq
