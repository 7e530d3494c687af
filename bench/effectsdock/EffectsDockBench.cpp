// The effects dock at 340 × 900 with a chain of 12 and the compressor selected: a repaint of the
// unchanged dock; a power click on a slot through the Studio's change to the repainted dock; a
// repaint of the envelope editor alone and one envelope drag step through to its repaint; and
// 30 play-head ticks, which must repaint nothing in the dock (counted). See NOTES.md.
#include "main/effectsdock/dock/DockPages.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/effectsdock/dock/EnvelopeEditor.hpp"
#include "main/studio/Studio.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tq;

namespace {

// Counts the paint events of every widget below a root.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Bench {
    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    std::unique_ptr<EffectsInspector> dock;
    QImage target{340, 900, QImage::Format_ARGB32_Premultiplied};

    explicit Bench(const QString& page) {
        studio->timer()->stop();
        Session session;
        session.name = "bench.wav";
        session.original = AudioClip::fromSamples({Samples(48000, 0.1f), Samples(48000, 0.1f)}, 48000);
        session.clip = session.original;
        studio->setSessions({session});
        studio->choose(0, true);
        std::vector<RackEffect> rack;
        for (int i = 0; i < 12; ++i)
            rack.emplace_back(i % 3 == 0 ? EffectKind::compressor : i % 3 == 1 ? EffectKind::eq : EffectKind::delay);
        studio->setRack(rack);
        dock = std::make_unique<EffectsInspector>(*studio);
        dock->resize(340, 900);
        studio->setExpandedEffect(rack[0].id);
        studio->setInspectorTab(page);
        QApplication::processEvents();
        dock->ensurePolished();
        paint();
    }
    void paint() {
        QPainter painter(&target);
        dock->render(&painter);
    }
};

void repaintUnchangedDock(benchmark::State& state) {
    Bench bench("Effects");
    for (auto _ : state) bench.paint();
}
BENCHMARK(repaintUnchangedDock)->Unit(benchmark::kMicrosecond);

void powerClickToRepaintedDock(benchmark::State& state) {
    Bench bench("Effects");
    QAbstractButton* power = bench.dock->rows()[5]->powerButton();
    for (auto _ : state) {
        power->click();
        QApplication::sendPostedEvents();
        bench.paint();
    }
}
BENCHMARK(powerClickToRepaintedDock)->Unit(benchmark::kMicrosecond);

// The editor as a drag leaves it (three points, the middle one raised): the same curve the drag
// step repaints, so the two compare like with like.
void repaintEnvelopeEditor(benchmark::State& state) {
    Bench bench("Fades");
    EnvelopeEditor* editor = bench.dock->fadesPage()->envelopeEditor();
    editor->resize(320, 125);
    bench.studio->addEnvelopePoint();
    editor->drag(1, QPointF(125, 40));
    QImage image(320, 125, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        editor->render(&painter);
    }
}
BENCHMARK(repaintEnvelopeEditor)->Unit(benchmark::kMicrosecond);

void envelopeDragStep(benchmark::State& state) {
    Bench bench("Fades");
    EnvelopeEditor* editor = bench.dock->fadesPage()->envelopeEditor();
    editor->resize(320, 125);
    bench.studio->addEnvelopePoint();
    QImage image(320, 125, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        editor->drag(1, QPointF(100 + (step % 50), 30 + (step % 20)));
        ++step;
        QApplication::sendPostedEvents();
        QPainter painter(&image);
        editor->render(&painter);
    }
}
BENCHMARK(envelopeDragStep)->Unit(benchmark::kMicrosecond);

// Play-head ticks move the Studio's play position only: the dock must paint nothing.
void playheadTicksRepaintNothing(benchmark::State& state) {
    Bench bench("Fades");
    bench.dock->show();
    QApplication::processEvents();
    PaintCounter counter;
    for (QWidget* widget : bench.dock->findChildren<QWidget*>()) widget->installEventFilter(&counter);
    bench.dock->installEventFilter(&counter);
    // Let the first showing paint everything before counting.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTimer timer;
        timer.start(5);
        while (timer.isActive() && timer.remainingTime() > 0) QApplication::processEvents();
    }
    counter.paints = 0;
    double time = 0;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            time += 1.0 / 30;
            bench.studio->setPlayhead(time);
            QApplication::processEvents();
        }
    }
    state.counters["dockPaints"] = counter.paints;
    if (counter.paints != 0) state.SkipWithError("play-head ticks repainted the dock");
}
BENCHMARK(playheadTicksRepaintNothing)->Unit(benchmark::kMillisecond);

} // namespace
