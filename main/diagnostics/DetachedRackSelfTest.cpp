#include "main/diagnostics/DetachedRackSelfTest.hpp"

#include "main/diagnostics/HardCheck.hpp"
#include "main/effectpane/views/DetachedEQControls.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cmath>
#include <limits>

namespace tq {

void detachedRackSelfTest() {
    Studio studio;
    if (studio.timer()) studio.timer()->stop();
    const RackEffect a(EffectKind::parametric);
    const RackEffect b(EffectKind::delay);

    // 1–3: a control made for A, then the rack reordered under it.
    studio.setRack({a, b});
    const DoubleBinding gain = rackParameterBinding(studio, a.id, "b2g", {-24, 24}, 0);
    studio.setRack({b, a});

    // 4: the control still writes A, and B is untouched.
    gain.set(9);
    hardCheck(studio.rack().size() >= 2, "reordered rack");
    hardCheck(studio.rack()[1].value("b2g") == 9, "stable identity");
    hardCheck(studio.rack()[0] == b, "other slot untouched");

    // 5: a non-finite write is ignored.
    gain.set(std::numeric_limits<double>::quiet_NaN());
    hardCheck(gain() == 9, "non-finite input ignored");

    // 6: bounds.
    gain.set(50);
    hardCheck(gain() == 24, "gain clamped");

    // 7: the EQ panel's frequency slider (log10 of Hz), limited to 20…20000 Hz.
    DetachedEQControls panel(studio, a.id, studio.rackViewUpdates());
    const DoubleBinding frequency = panel.frequencySlider(2);
    auto storedFrequency = [&studio, &a] {
        for (const RackEffect& slot : studio.rack())
            if (slot.id == a.id) return slot.value("b2f");
        return -1.0;
    };
    frequency.set(3);
    hardCheck(std::abs(storedFrequency() - 1000) <= 0.001, "frequency 1 kHz");
    frequency.set(0);
    hardCheck(storedFrequency() == 20, "frequency lower bound");
    frequency.set(6);
    hardCheck(storedFrequency() == 20000, "frequency upper bound");

    // 8: A removed; its control writes nothing.
    std::vector<RackEffect> rack = studio.rack();
    std::erase_if(rack, [&a](const RackEffect& slot) { return slot.id == a.id; });
    studio.setRack(rack);
    gain.set(4);
    hardCheck(studio.rack() == std::vector<RackEffect>{b}, "removal safety");

    printLine("PASS: detached rack stable parameter identity, bounds and removal safety.");
}

} // namespace tq
