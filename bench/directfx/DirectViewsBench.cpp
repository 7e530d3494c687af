// The direct views' drawing costs, in one run:
// - BM_KnobDragStep against BM_DockRepaint: one step of a knob drag (the mouse event, the model's
//   update with its settings step, the dock shown again and painted) against a paint of the same
//   dock unchanged; BM_KnobStepOverRepaint takes both in turn and reports `ratio` (goal ≤ 2).
// - BM_ComparisonRepaint/125000 and /4000000: a 1000 × 110 before/after comparison of 8 channels
//   painted; BM_ComparisonLongOverShort takes both in turn and reports `ratio` (goal ≤ 1.2) and
//   `longMs` against a 16.7 ms frame (goal ≤ 0.25 of it).
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/directfx/views/DirectKnob.hpp"
#include "main/directfx/views/DirectModulePanel.hpp"
#include "main/directfx/views/DirectWaveComparison.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace tq {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A studio with one short file, the dock on it showing the low-pass filter, painted once.
struct DockScene {
    Studio studio;
    WorkspacePreferences layout{nullptr};
    std::unique_ptr<DirectEffectsDock> dock;
    DirectKnobDial* dial = nullptr;
    QImage target{1420, 460, QImage::Format_ARGB32_Premultiplied};
    int step = 0;

    DockScene() {
        studio.timer()->stop();
        Session session;
        session.name = "bench.wav";
        const auto silence = std::make_shared<const Samples>(48000, 0.0f);
        session.original = AudioClip({silence, silence}, 48000);
        session.clip = session.original;
        studio.setSessions({session});
        studio.choose(0, true);
        DirectEffectsModel::shared().setSelected(EffectKind::lowpass);
        dock = std::make_unique<DirectEffectsDock>(layout, studio, DirectEffectsModel::shared());
        dock->setAttribute(Qt::WA_DontShowOnScreen);
        dock->resize(1420, 460);
        dock->show();
        QCoreApplication::processEvents();
        for (DirectModulePanel* panel : dock->panels())
            for (DirectParameterControl* control : panel->controls())
                if (control->parameter().id == "cutoff")
                    dial = static_cast<DirectKnobView*>(control->editor())->dial();
        paint();
    }
    void paint() {
        QPainter painter(&target);
        dock->render(&painter);
    }
    // One change of a running drag: the pointer moves one point further, the dock paints.
    void dragStep() {
        const QPointF centre = dial->rect().center();
        if (step == 0) {
            QMouseEvent press(QEvent::MouseButtonPress, centre, dial->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, {});
            QCoreApplication::sendEvent(dial, &press);
        }
        step = (step + 1) % 100;
        const QPointF at = centre - QPointF(0, step);
        QMouseEvent move(QEvent::MouseMove, at, dial->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(dial, &move);
        paint();
    }
};

// The scenes live until the process ends: their widgets must not outlive the application's
// teardown as static objects would.
DockScene& dockScene() {
    static DockScene* scene = new DockScene;
    return *scene;
}

void BM_DockRepaint(benchmark::State& state) {
    DockScene& scene = dockScene();
    for (auto _ : state)
        scene.paint();
}
BENCHMARK(BM_DockRepaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_KnobDragStep(benchmark::State& state) {
    DockScene& scene = dockScene();
    for (auto _ : state)
        scene.dragStep();
}
BENCHMARK(BM_KnobDragStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_KnobStepOverRepaint(benchmark::State& state) {
    DockScene& scene = dockScene();
    Clock::duration stepping{}, painting{};
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const auto a = Clock::now();
            scene.dragStep();
            const auto b = Clock::now();
            scene.paint();
            const auto c = Clock::now();
            stepping += b - a;
            painting += c - b;
        }
    }
    state.counters["stepMs"] = 1000 * seconds(stepping) / double(state.iterations() * 10);
    state.counters["repaintMs"] = 1000 * seconds(painting) / double(state.iterations() * 10);
    state.counters["ratio"] = seconds(stepping) / std::max(1e-12, seconds(painting));
}
BENCHMARK(BM_KnobStepOverRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two overviews of 8 channels in 1000 × 110, as the comparison row draws them.
struct ComparisonScene {
    AudioClip clip;
    DirectPeakEnvelope peaks;
    QWidget frame;
    DirectWaveOverview* before;
    DirectWaveOverview* after;
    QImage target{1000, 110, QImage::Format_ARGB32_Premultiplied};

    explicit ComparisonScene(int64_t frames) {
        std::vector<Samples> channels;
        for (int c = 0; c < 8; ++c) {
            Samples s(static_cast<size_t>(frames));
            for (int64_t i = 0; i < frames; ++i)
                s[size_t(i)] = float(0.5 * std::sin(0.001 * double(i) * (c + 1)));
            channels.push_back(std::move(s));
        }
        clip = AudioClip::fromSamples(std::move(channels), 48000);
        peaks = DirectPeakEnvelope(clip.channels);
        auto* stack = new QVBoxLayout(&frame);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        before = new DirectWaveOverview("BEFORE", systemColor(SystemColor::mint), &frame);
        after = new DirectWaveOverview("AFTER", systemColor(SystemColor::orange), &frame);
        const auto source = [this] { return DirectWaveOverview::Source{&clip, &peaks, {0, 1}}; };
        before->setSource(source);
        after->setSource(source);
        stack->addWidget(before, 1);
        stack->addWidget(after, 1);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.resize(1000, 110);
        frame.show();
        QCoreApplication::processEvents();
    }
    void paint() {
        QPainter painter(&target);
        frame.render(&painter);
    }
};

ComparisonScene& comparisonScene(int64_t frames) {
    static ComparisonScene* shortScene = new ComparisonScene(125000);
    static ComparisonScene* longScene = new ComparisonScene(4000000);
    return frames > 125000 ? *longScene : *shortScene;
}

void BM_ComparisonRepaint(benchmark::State& state) {
    ComparisonScene& scene = comparisonScene(state.range(0));
    for (auto _ : state)
        scene.paint();
}
BENCHMARK(BM_ComparisonRepaint)->Arg(125000)->Arg(4000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ComparisonLongOverShort(benchmark::State& state) {
    ComparisonScene& shortScene = comparisonScene(125000);
    ComparisonScene& longScene = comparisonScene(4000000);
    Clock::duration shortTime{}, longTime{};
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            const auto a = Clock::now();
            longScene.paint();
            const auto b = Clock::now();
            shortScene.paint();
            const auto c = Clock::now();
            longTime += b - a;
            shortTime += c - b;
        }
    }
    const double n = double(state.iterations() * 10);
    state.counters["longMs"] = 1000 * seconds(longTime) / n;
    state.counters["shortMs"] = 1000 * seconds(shortTime) / n;
    state.counters["ratio"] = seconds(longTime) / std::max(1e-12, seconds(shortTime));
    state.counters["frameShare"] = 1000 * seconds(longTime) / n / 16.7;
}
BENCHMARK(BM_ComparisonLongOverShort)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace tq
