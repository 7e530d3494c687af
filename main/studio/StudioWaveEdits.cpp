// Studio: the quick fade and the wave gain that the waveform previews until they are committed,
// and the precision tools (sample peak, envelope reversal and reset, zero-crossing snapping).
#include "main/studio/Studio.hpp"

#include "main/audio/dsp/Restoration.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/studio/SamplePeak.hpp"
#include "main/studio/StudioJob.hpp"
#include "main/waveform/WaveFadeShape.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// min(x, upper) first, then at least lower: a NaN gives lower.
double clampedTo(double x, double lower, double upper) {
    const double capped = x > upper ? upper : x;
    return capped >= lower ? capped : lower;
}

constexpr double fadeLimit = 0.98;

std::vector<EnvelopePoint> unityPoints() {
    return {EnvelopePoint{Uuid::random(), 0, 1, std::nullopt},
            EnvelopePoint{Uuid::random(), 1, 1, std::nullopt}};
}

} // namespace

void Studio::adjustWaveFade(bool fadeIn, double fraction) {
    if (!canEdit()) return;
    // The fade and gain previews are drawn on the waveform, not on the before/after comparison.
    DirectEffectsModel::shared().setSplit(false);
    const std::vector<EnvelopePoint>& current = envelopePoints();
    const auto [currentIn, currentOut] = WaveFadeShape::fractions(current);
    const double f = clampedTo(fraction, 0, fadeLimit);
    const double in = fadeIn ? f : std::min(fadeLimit - f, currentIn);
    const double out = fadeIn ? std::min(fadeLimit - f, currentOut) : f;
    // Resizing one fade keeps the curvature of both.
    const std::optional<double> firstCurve = current.empty() ? std::nullopt : current.front().curve;
    const std::optional<double> outCurve =
        current.size() < 2 ? std::nullopt : current[current.size() - 2].curve;
    std::vector<EnvelopePoint> points = WaveFadeShape::points(in, out);
    if (in > 0) points.front().curve = firstCurve;
    if (out > 0) points[points.size() - 2].curve = outCurve;
    setEnvelopePoints(points);
    setShowEnvelope(true);
    setStatus(
        QStringLiteral("Fade preview · drag IN / OUT left/right for duration and up/down for curvature. "
                       "Apply curve commits with Undo."));
}

void Studio::beginWaveFade(bool fadeIn) {
    if (!canEdit()) return;
    if (selection())
        fitSelection();
    else
        setViewport(TimeRange{0, 1});
    adjustWaveFade(fadeIn, 0.15);
    setEditorTool(EditorTool::envelope);
    setInspectorTab(QStringLiteral("Fades"));
}

void Studio::bendWaveFade(bool fadeIn, double curve) {
    if (!canEdit() || envelopePoints().size() < 2) return;
    std::vector<EnvelopePoint> points = envelopePoints();
    const size_t index = fadeIn ? 0 : points.size() - 2;
    // The opposite order of clampedTo: a NaN curvature gives the upper bound.
    points[index].curve = curve < 4 ? std::max(curve, -4.0) : 4.0;
    setEnvelopePoints(points);
    setShowEnvelope(true);
}

void Studio::resetWaveCurve() {
    if (busy()) return;
    setEnvelopePoints(unityPoints());
    setShowEnvelope(false);
    setEditorTool(EditorTool::pointer);
}

void Studio::setWaveGain(double dB) {
    if (!canEdit()) return;
    DirectEffectsModel::shared().setSplit(false);
    // The gain always acts on an explicit range.
    if (!selection()) setSelection(TimeRange{0, duration()});
    setSelectionGainDB(clampedTo(dB, -24, 12));
    updateSelectionGainPreview();
}

void Studio::commitWaveGain() {
    if (!canEdit()) return;
    const double gain = selectionGainDB();
    if (gain == 0) return;
    // The live preview ends before the processed audio arrives.
    setSelectionGainDB(0);
    updateSelectionGainPreview();
    applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Gain", gain}});
}

void Studio::locateSamplePeak() {
    if (busy()) return;
    stop();
    const AudioClip audio = clip();
    const std::optional<TimeRange> range = selection();
    const std::optional<int> channel = selectedChannel();
    setBusy(true);
    setStatus(QStringLiteral("Locating sample peak…"));
    runJob<std::optional<SamplePeak>>(
        this, [audio, range, channel] { return samplePeak(audio, range, channel); },
        [rate = audio.rate](Studio& studio, std::optional<SamplePeak>& peak) {
            studio.setBusy(false);
            if (!peak) {
                studio.setStatus(QStringLiteral("No samples to search in this range."));
                return;
            }
            studio.seek(double(peak->frame) / rate, false);
            const QString level = peak->value > 0
                                      ? QString::asprintf("%.2f", 20 * std::log10(double(peak->value)))
                                      : QStringLiteral("\u2212\u221e");
            studio.setStatus(QStringLiteral("Sample peak %1 dBFS · %2 · sample %3. Press M to mark.")
                                 .arg(level, studio.channelName(peak->channel))
                                 .arg(peak->frame));
        });
}

void Studio::reverseEnvelopeShape() {
    if (busy()) return;
    const std::vector<EnvelopePoint>& points = envelopePoints();
    std::vector<EnvelopePoint> reversed;
    reversed.reserve(points.size());
    for (auto point = points.rbegin(); point != points.rend(); ++point)
        reversed.push_back(EnvelopePoint{Uuid::random(), 1 - point->time, point->gain, std::nullopt});
    setEnvelopePoints(reversed);
    setShowEnvelope(true);
    setStatus(QStringLiteral(
        "Envelope shape reversed. Apply envelope commits it to the selected channel / region."));
}

void Studio::resetEnvelopeToUnity() {
    if (busy()) return;
    setEnvelopePoints(unityPoints());
    setShowEnvelope(true);
}

void Studio::snapSelection() {
    if (busy() || !hasFile()) return;
    const AudioClip& audio = clip();
    if (!selection()) {
        const double snapped = zeroBoundary(audio, playhead());
        if (snapped != playhead()) setPlayhead(snapped);
        return;
    }
    const double lower = zeroBoundary(audio, selection()->lower);
    const double upper = zeroBoundary(audio, selection()->upper);
    if (lower < upper) {
        setSelection(TimeRange{lower, upper});
        if (playhead() != lower) setPlayhead(lower);
        setStatus(QStringLiteral("Selection snapped to nearby left-channel zero crossings (within 10 ms)."));
    } else {
        setStatus(QStringLiteral("No distinct crossing pair near this selection."));
    }
}

} // namespace tq
