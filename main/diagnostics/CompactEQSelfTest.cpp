// The compact EQ's bindings without a window: one band's gain edited alone, a binding that keeps
// its band after the selection moves, and adding points up to 20.
#include "main/diagnostics/EQSelfTests.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/effectpane/views/CompactEQ.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <string>

namespace tq {

namespace {

const RackEffect& first(const Studio& studio) {
    hardCheck(!studio.rack().empty());
    return studio.rack().front();
}

std::string key(int band, char field) {
    return "b" + std::to_string(band) + field;
}

} // namespace

void compactEQSelfTest() {
    Studio studio;
    if (studio.timer()) studio.timer()->stop();
    const RackEffect eq(EffectKind::parametric);
    studio.setRack({eq});
    CompactEQ view(studio, eq.id);

    for (int b = 0; b < 8; ++b) {
        studio.setSelectedEQBand(b);
        const DoubleBinding gain = view.value("g");
        const RackEffect before = first(studio);
        gain.set(b + 1);
        const RackEffect& now = first(studio);
        for (int o = 0; o < 8; ++o) {
            hardCheck(now.value(key(o, 'f')) == before.value(key(o, 'f')));
            hardCheck(now.value(key(o, 'q')) == before.value(key(o, 'q')));
            if (o != b) hardCheck(now.value(key(o, 'g')) == before.value(key(o, 'g')));
        }
        studio.setSelectedEQBand((b + 1) % 8);
        gain.set(2.5);
        hardCheck(first(studio).value(key(b, 'g')) == 2.5);
    }

    for (int i = 0; i < 30; ++i)
        studio.addEQPoint(eq.id);
    hardCheck(first(studio).value("bands") == 20);
    hardCheck(studio.selectedEQBand() == 19);
    printLine("PASS: isolated EQ gain editing and stable bindings across band switches.");
}

} // namespace tq
