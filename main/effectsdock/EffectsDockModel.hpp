#pragma once
// The effects dock's models: its navigation (the Controls/Analysis tab) and the plain rules its
// views draw and act by: the chain list's height, which page the detail area shows, the texts of a
// chain row, the envelope editor's geometry, curve and drag, the fade picture, and the clamps of
// the numeric fields. Everything but EffectsPanelNavigation is a pure function (any thread); the
// navigation object is main thread only.
#include <QObject>
#include <QPointF>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <optional>
#include <utility>
#include <vector>

namespace tq {

// The dock's detail tab: "Controls" or "Analysis". Owned by one dock view for its whole life.
class EffectsPanelNavigation : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* controls = "Controls";
    static constexpr const char* analysis = "Analysis";

    explicit EffectsPanelNavigation(QObject* parent = nullptr) : QObject(parent) {}
    const QString& tab() const { return tab_; }
    // Announces only a real change.
    void setTab(const QString& value) {
        if (value == tab_) return;
        tab_ = value;
        emit tabChanged();
    }

  signals:
    void tabChanged();

  private:
    QString tab_ = QString::fromLatin1(controls);
};

namespace EffectsDock {

// The most effects a chain holds.
inline constexpr int chainLimit = 12;

// The chain list's height bounds for n effects: at least 45; at most 48 when empty, else
// 44 × min(n, 5) + 14 (more rows scroll).
struct ListHeight {
    int minimum = 45;
    int maximum = 48;
    bool operator==(const ListHeight&) const = default;
};
ListHeight chainListHeight(int count);

// What the detail area shows.
enum class DetailPage { analysis, fades, edits, selected, hint };
// "Analysis" on the tab wins; then the Studio's page "Fades" or "Edit"; otherwise the selected
// effect when `expanded` names a slot of the rack, else the hint.
DetailPage detailPage(const QString& navigationTab, const QString& inspectorTab,
                      const std::vector<RackEffect>& rack, const std::optional<Uuid>& expanded);
// The slot `expanded` names, if it is in the rack.
const RackEffect* expandedSlot(const std::vector<RackEffect>& rack, const std::optional<Uuid>& expanded);

// A slot's display name: its VST3 descriptor's name, else its LV2 descriptor's, else the kind's.
QString displayName(const RackEffect& effect);
// "VST3", "LV2" (the plug-in kind stored as the Audio Unit kind) or "BUILT-IN".
QString kindTag(const RackEffect& effect);
// Whether the slot is heard: enabled and the rack not bypassed.
bool powerOn(const RackEffect& effect, bool rackBypassed);
// "On" or "Bypassed".
QString statusWord(const RackEffect& effect, bool rackBypassed);
// "Bypass <name>" for an enabled slot, "Enable <name>" for a disabled one.
QString powerHelp(const RackEffect& effect);
// "Open" for plug-in slots, "Edit" for built-in ones.
QString editLabel(const RackEffect& effect);
QString editHelp(const RackEffect& effect);
QString removeHelp(const RackEffect& effect);
// "01" ... "12" for index 0 ... 11.
QString rowNumber(int index);
// "<n>/12".
QString countText(std::size_t count);
QString scopeText(bool hasSelection);

// The rack with the slot's enabled flag inverted; none when the slot is not in it.
std::optional<std::vector<RackEffect>> toggledRack(const std::vector<RackEffect>& rack, const Uuid& id);
// The rack without any slot of that identity (unchanged when there is none).
std::vector<RackEffect> removedRack(const std::vector<RackEffect>& rack, const Uuid& id);

// The envelope editor's plot: an inset of 8 on every side of a W × H editor; gain 0 ... 2 from
// the bottom edge of the plot to its top.
struct EnvelopeGeometry {
    double width = 0;
    double height = 0;
    static constexpr double inset = 8;
    double x(double time) const { return inset + (width - 2 * inset) * time; }
    double y(double gain) const { return inset + (height - 2 * inset) * (1 - gain / 2); }
    // The grid's five horizontal lines, top to bottom.
    std::vector<double> gridLines() const;
};
// The curve through the points, one vertex per column of the plot (at least two). No points draw a
// flat line at unity; one point a flat line at its gain.
std::vector<QPointF> envelopeCurve(const std::vector<EnvelopePoint>& points, bool smooth,
                                   const EnvelopeGeometry& geometry);
// Where dragging point `index` to `location` puts it: (time, gain). The first point stays at time
// 0, the last at 1; an inner point keeps 0.001 from its neighbours (the lower bound wins when they
// are closer than 0.002); gain is limited to 0 ... 2.
std::pair<double, double> draggedPoint(const std::vector<EnvelopePoint>& points, int index, QPointF location,
                                       const EnvelopeGeometry& geometry);
// Two unity points at times 0 and 1, each with a new identity, no bend.
std::vector<EnvelopePoint> flatEnvelope();
// "＋ Point" is offered below 16 points.
inline constexpr int envelopePointLimit = 16;

// The fade picture's polyline in a w × h canvas: one vertex per point of width, gain 1 four points
// below the top and 0 four above the bottom.
std::vector<QPointF> fadeCurvePoints(FadeShape shape, bool fadeIn, double width, double height);

// The fade slider's upper end for a range of `length` seconds: min(max(length, 0.02), 30).
double fadeSliderCap(double length);
inline constexpr double fadeSliderFloor = 0.01;
// The fade length a typed or moved value is held to: 1 when not finite, else 0.01 ... 30.
double clampFadeDuration(double seconds);
// The silence length: 1 when not finite, else 0.001 ... 60.
double clampInsertSeconds(double seconds);
// The gain slider's range and step.
inline constexpr double gainMinimum = -24;
inline constexpr double gainMaximum = 12;
inline constexpr double gainStep = 0.5;
// "%+.1f dB" with a point whatever the locale: "-24.0 dB", "+0.0 dB", "+12.0 dB".
QString gainReadout(double dB);
// The number a field's text reads in the user's locale (the C form too); NaN when it is none, so
// the field's clamp puts its default back.
double fieldNumber(const QString& text);

} // namespace EffectsDock
} // namespace tq
