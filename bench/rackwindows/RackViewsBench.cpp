// The rack views' costs: the snapshot check after a change of a 12-slot rack holding a 20-band EQ
// against one copy of that rack, and one DetachedParameter drag step (write, check, repaint)
// against the rack assignment alone. See NOTES.md for the targets and the results.
#include "main/rackwindows/RackParameterBinding.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tq;

namespace {

// A studio with one open document and a full rack: a 20-band parametric EQ with every band field
// stored, then eleven built-in effects.
std::unique_ptr<Studio> fullStudio() {
    auto studio = std::make_unique<Studio>();
    studio->timer()->stop();
    Session session;
    session.name = "bench.wav";
    session.original = AudioClip::fromSamples({Samples(48000, 0.1f), Samples(48000, 0.1f)}, 48000);
    session.clip = session.original;
    studio->setSessions({session});
    studio->choose(0, true);
    RackEffect eq(EffectKind::parametric);
    for (const EffectParameter& p : eq.kind.parameters())
        eq.values[p.id] = p.initial;
    eq.values["bands"] = 20;
    std::vector<RackEffect> rack = {eq};
    for (EffectKind kind : {EffectKind::highpass, EffectKind::compressor, EffectKind::limiter,
                            EffectKind::gate, EffectKind::deesser, EffectKind::eq, EffectKind::chorus,
                            EffectKind::delay, EffectKind::reverb, EffectKind::width, EffectKind::saturation})
        rack.emplace_back(kind);
    studio->setRack(rack);
    return studio;
}

void snapshotCheckAfterAChange(benchmark::State& state) {
    const std::unique_ptr<Studio> studio = fullStudio();
    RackViewUpdates& updates = studio->rackViewUpdates();
    updates.refresh();
    // The last snapshot, taken before the change, and the studio after it.
    const RackViewUpdates::Snapshot before = updates.snapshot();
    std::vector<RackEffect> rack = studio->rack();
    rack[11].values["mix"] = 33;
    studio->setRack(rack);
    for (auto _ : state) {
        const RackViewUpdates::Snapshot next = RackViewUpdates::snapshotOf(*studio, &before);
        benchmark::DoNotOptimize(next.same(before));
    }
}
BENCHMARK(snapshotCheckAfterAChange);

void copyOfTheRack(benchmark::State& state) {
    const std::unique_ptr<Studio> studio = fullStudio();
    for (auto _ : state) {
        std::vector<RackEffect> copy = studio->rack();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(copyOfTheRack);

void dragStep(benchmark::State& state) {
    const std::unique_ptr<Studio> studio = fullStudio();
    const RackEffect& eq = studio->rack()[0];
    DetachedParameter control(*studio, eq.id, *eq.kind.parameter("b3f"), studio->rackViewUpdates());
    control.resize(130, control.sizeHint().height());
    control.ensurePolished();
    // A step repaints what it updated: the slider and the field (the title row stays).
    QImage slider(control.slider()->size(), QImage::Format_ARGB32_Premultiplied);
    QImage field(control.field()->size(), QImage::Format_ARGB32_Premultiplied);
    const DoubleBinding& value = control.value();
    double x = 100;
    for (auto _ : state) {
        x = x > 10000 ? 100 : x * 1.01;
        value.set(x);
        studio->rackViewUpdates().refresh();
        control.slider()->render(&slider);
        control.field()->render(&field);
    }
}
BENCHMARK(dragStep);

void setRackAlone(benchmark::State& state) {
    const std::unique_ptr<Studio> studio = fullStudio();
    std::vector<RackEffect> rack = studio->rack();
    double x = 100;
    for (auto _ : state) {
        x = x > 10000 ? 100 : x * 1.01;
        rack[0].values["b3f"] = x;
        studio->setRack(rack);
    }
}
BENCHMARK(setRackAlone);

} // namespace

