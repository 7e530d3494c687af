// The envelope scope self-test: a gain curve applied to a selection of one channel changes only
// those samples, is cleared once applied, cannot be applied again to the whole file after the
// selection is removed, and is undone in one step.
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"

#include <algorithm>

namespace tq {

namespace {

bool sameSpan(const Samples& a, const Samples& b, size_t from, size_t to) {
    hardCheck(to <= a.size() && to <= b.size() && from <= to);
    return std::equal(a.begin() + std::ptrdiff_t(from), a.begin() + std::ptrdiff_t(to),
                      b.begin() + std::ptrdiff_t(from));
}

} // namespace

void envelopeScopeSelfTest() {
    const AudioClip clip = AudioClip::fromSamples({Samples(48000, 0.25f), Samples(48000, 0.1f)}, 48000);
    Studio studio;
    openOnlyDocument(studio, "Envelope scope", clip);
    studio.setSelection(TimeRange{0.25, 0.75});
    studio.setSelectedChannel(0);
    studio.setEnvelopePoints({EnvelopePoint{Uuid::random(), 0, 0.5, std::nullopt},
                              EnvelopePoint{Uuid::random(), 0.5, 0.25, std::nullopt},
                              EnvelopePoint{Uuid::random(), 1.0, 0.5, std::nullopt}});
    studio.setShowEnvelope(true);
    studio.applyEnvelope();
    awaitIdle(studio, std::chrono::seconds(15), std::chrono::milliseconds(10));

    const auto& points = studio.envelopePoints();
    if (studio.busy() ||
        !std::all_of(points.begin(), points.end(), [](const EnvelopePoint& p) { return p.gain == 1.0; }) ||
        studio.showEnvelope() || studio.editorTool() != EditorTool::pointer)
        throw pluginError("Applied envelope not cleared");

    const AudioClip& applied = studio.clip();
    hardCheck(applied.channelCount() == 2);
    const Samples& left = applied.channel(0);
    const Samples& original = clip.channel(0);
    if (applied.channel(1) != clip.channel(1) || !sameSpan(left, original, 0, 12000) ||
        !sameSpan(left, original, 36000, original.size()) || !(left.at(24000) < 0.1f))
        throw pluginError("Envelope escaped selected loop/channel");

    const AudioClip kept = studio.clip();
    studio.setSelection(std::nullopt);
    studio.applyEnvelope();
    if (studio.busy() || studio.clip().channels != kept.channels)
        throw pluginError("Curve reapplied after deselection");
    studio.undo();
    hardCheck(studio.clip().channelCount() == 2);
    if (studio.clip().channel(0) != clip.channel(0) || studio.clip().channel(1) != clip.channel(1))
        throw pluginError("Envelope Undo failed");

    printLine("PASS: applied loop gain curve clears; deselection/reapply cannot affect the full file; "
              "channel isolation "
              "and Undo.");
}

} // namespace tq
