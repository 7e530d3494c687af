// The EQ graph's point editing without a window or events: the drag rule the graph applies, band
// order, bypass that keeps a band's settings, type, deletion to none and adding again, the point
// view's hit test and margins, and the rack views' observer ignoring the play head and the meter.
#include "main/audio/dsp/Biquad.hpp"
#include "main/diagnostics/EQSelfTests.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/effectpane/views/EQGeometry.hpp"
#include "main/effectpane/views/EQPointMouseView.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cmath>
#include <string>
#include <vector>

namespace tq {

namespace {

const RackEffect& firstEQInteraction(const Studio& studio) {
    hardCheck(!studio.rack().empty());
    return studio.rack().front();
}

double read(const Studio& studio, const std::string& key) {
    return firstEQInteraction(studio).value(key);
}

} // namespace

void eqInteractionSelfTest() {
    using namespace EQGeometry;
    // 1. Set up.
    Studio studio;
    if (studio.timer()) studio.timer()->stop();
    const RackEffect probe(EffectKind::parametric, {{"b0g", 6}, {"b0q", 2}});
    studio.setRack({probe});
    const Uuid id = probe.id;
    hardCheck(firstEQInteraction(studio).id == id);

    // 2. Free drag: a third of the width right, a quarter of the height up.
    const QSizeF plot(300, 200);
    const auto drag = [&](QPointF delta, bool shift, bool alt) {
        const RackEffect& now = firstEQInteraction(studio);
        const PointDrag origin{0, now.value("b0f"), now.value("b0g"), plot};
        return applyPointDrag(studio, id, origin, delta, shift, alt);
    };
    hardCheck(drag({100, -50}, false, false));
    hardCheck(std::abs(read(studio, "b0f") - 600) < 1e-5);
    hardCheck(read(studio, "b0g") == 18);
    hardCheck(read(studio, "b1f") == 180 && read(studio, "b1g") == 0);

    // 3. Beyond the limits.
    drag({1000, -1000}, false, false);
    hardCheck(read(studio, "b0f") == 20000);
    hardCheck(read(studio, "b0g") == 24);

    // 4. Both locks held: nothing is written.
    const int revision = studio.rackRevision();
    hardCheck(!drag({-150, 80}, true, true));
    hardCheck(studio.rackRevision() == revision);
    hardCheck(read(studio, "b0f") == 20000 && read(studio, "b0g") == 24);

    // 5. Frequency order.
    hardCheck(probe.eqBandOrder() == std::vector<int>({6, 0, 1, 2, 3, 4, 5, 7}));
    const std::vector<int> order = firstEQInteraction(studio).eqBandOrder();
    hardCheck(order.size() == 8 && order[7] == 0);
    hardCheck(read(studio, "b0g") == 24);

    // 6. Bypass keeps the band's settings.
    const RackEffect kept = firstEQInteraction(studio);
    studio.toggleEQPoint(id, 0);
    hardCheck(read(studio, "b0e") == 0);
    hardCheck(Biquad::eqBand(firstEQInteraction(studio), 0, 48000).magnitude(1000, 48000) == 1.0);
    studio.toggleEQPoint(id, 0);
    hardCheck(read(studio, "b0e") == 1);
    hardCheck(read(studio, "b0f") == kept.value("b0f") && read(studio, "b0g") == kept.value("b0g"));

    // 7. Type.
    studio.setEQPointType(id, 0, 4);
    hardCheck(read(studio, "b0t") == 4);

    // 8. Deletion, down to none.
    const RackEffect before = firstEQInteraction(studio);
    studio.deleteEQPoint(id, 0);
    hardCheck(read(studio, "bands") == 7);
    for (char field : {'f', 'g', 'q', 't', 'e'})
        hardCheck(read(studio, bandKey(0, field)) == before.value(bandKey(1, field)));
    for (int i = 0; i < 7; ++i)
        studio.deleteEQPoint(id, 0);
    hardCheck(read(studio, "bands") == 0);

    // 9. Adding to an empty EQ.
    studio.addEQPoint(id);
    hardCheck(read(studio, "bands") == 1);
    hardCheck(read(studio, "b0g") == 0 && read(studio, "b0t") == 0);

    // 10. The point view, made at a frame and never shown.
    {
        EQPointMouseView view(QRect(0, 0, 300, 160));
        view.setStudio(&studio);
        view.setEffectID(id);
        const QRectF area = view.plotRect();
        hardCheck(area == QRectF(14, 14, 272, 132));
        const QPointF p = eqPointPosition(firstEQInteraction(studio), 0, area);
        hardCheck(view.hitBand(p) == std::optional<int>(0));
        hardCheck(area.left() >= 11);
        hardCheck(QRectF(view.rect()).right() - 11 >= area.right());
    }

    // 11. The rack views' observer: play head and meter are not what they show.
    RackViewUpdates& updates = studio.rackViewUpdates();
    const std::int64_t r = updates.revision();
    if (studio.playbackPosition().time() != 0.5) studio.playbackPosition().setTime(0.5);
    studio.setMeter(0.5f);
    updates.refresh();
    hardCheck(updates.revision() == r);
    studio.setEQPointType(id, 0, 2);
    updates.refresh();
    hardCheck(updates.revision() == r + 1);

    printLine(
        "PASS: EQ context actions, deletion to empty, bypass preservation, free drag, modifier locks and "
        "stationary plot tracking.");
}

} // namespace tq
