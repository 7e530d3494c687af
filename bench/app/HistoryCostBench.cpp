// What one edit, undo, redo and tab switch costs in the main window as the history grows: the root
// view at 1420 × 910 over a ten-second stereo document whose history holds `steps` settings steps
// (one rack value each, a key press a second apart), with the event loop's work after each step
// (the panes brought up to date and painted). The cost must not follow the history's length.
//
// UndoRedo: one undo and one redo of a settings step (`widgets`: the widgets of the window after
// the run). UndoRedoWithoutWindow: the same on Studio alone. CutUndo: one cut of a selection and its
// undo (an audio step). TabSwitch: the other document and back, both with the same history length.
#include "main/app/views/RootView.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

tq::Session document(const QString& name) {
    std::vector<float> samples(480000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(double(i) * 0.01));
    const auto channel = std::make_shared<const tq::Samples>(std::move(samples));
    tq::Session session;
    session.name = name;
    session.original = tq::AudioClip({channel, channel}, 48000);
    session.clip = session.original;
    return session;
}

// The event loop's work after a step, as the running program's loop does it (deleteLater included,
// which processEvents outside a running loop leaves pending).
void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Scene {
    std::unique_ptr<tq::Studio> studio = std::make_unique<tq::Studio>();
    tq::WorkspaceTools tools{nullptr};
    tq::WorkspacePreferences preferences{nullptr, &tools};
    std::unique_ptr<tq::RootView> root;

    explicit Scene(int steps, bool window = true) {
        studio->timer()->stop();
        studio->setSessions({document("First.wav"), document("Second.wav")});
        if (window) {
            root = std::make_unique<tq::RootView>(*studio, &preferences, &tools);
            root->setAttribute(Qt::WA_DontShowOnScreen);
            root->resize(1420, 910);
            root->show();
        }
        for (int index : {1, 0}) {
            studio->choose(index, true);
            studio->setRack({tq::RackEffect(tq::EffectKind::delay)});
            record(steps);
        }
        for (int i = 0; i < 40; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // `steps` key presses a second apart, each changing the delay's mix: one step each.
    void record(int steps) {
        auto clock = std::chrono::system_clock::now();
        tq::ParameterUndoContext::now = [&clock] { return clock; };
        for (int step = 0; step < steps; ++step) {
            clock += std::chrono::seconds(1);
            tq::ParameterUndoContext::beginEvent(tq::InputEventType::keyDown);
            std::vector<tq::RackEffect> next = studio->rack();
            next[0].values["mix"] = double(step % 100) / 100;
            studio->setRack(next);
            settle();
        }
        tq::ParameterUndoContext::now = [] { return std::chrono::system_clock::now(); };
    }
};

// Each iteration: `first` and the event loop's work after it, then `second` and the work after it.
template <class First, class Second>
void stepPair(benchmark::State& state, Scene& scene, First first, Second second) {
    for (auto _ : state) {
        first();
        settle();
        second();
        settle();
    }
    state.counters["steps"] = double(scene.studio->active().history.size());
}

void UndoRedo(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    stepPair(state, scene, [&] { scene.studio->undo(); }, [&] { scene.studio->redo(); });
    state.counters["widgets"] = double(scene.root->findChildren<QWidget*>().size());
}
BENCHMARK(UndoRedo)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);

// The same without a window: what Studio itself spends.
void UndoRedoWithoutWindow(benchmark::State& state) {
    Scene scene(int(state.range(0)), false);
    stepPair(state, scene, [&] { scene.studio->undo(); }, [&] { scene.studio->redo(); });
}
BENCHMARK(UndoRedoWithoutWindow)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);

void CutUndo(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    stepPair(
        state, scene,
        [&] {
            scene.studio->setSelection(tq::TimeRange{1, 1.5});
            scene.studio->cutSelection();
        },
        [&] { scene.studio->undo(); });
}
BENCHMARK(CutUndo)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);

void TabSwitch(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    stepPair(state, scene, [&] { scene.studio->choose(1, true); }, [&] { scene.studio->choose(0, true); });
}
BENCHMARK(TabSwitch)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
