// The sections self-test: the arrangement value directly (exact splits, crossfaded and restored
// trims, moves, marker remapping, gain and fades, splits inside fades, the stored form, validation
// and the unity of a linear crossfade), then the Studio's section commands with undo, redo, crop,
// delete, paste and a plain edit that ends the arrangement.
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/sections/SectionCoding.hpp"

#include <cmath>
#include <cstring>

namespace tq {

namespace {

[[noreturn]] void failSections(const char* check) {
    throw pluginError(std::string("Section check: ") + check);
}

// The studio's section edit has landed, within 15 s.
void waitForEdit(Studio& studio) {
    if (!awaitIdle(studio, std::chrono::seconds(15), std::chrono::milliseconds(10))) failSections("Edit finishes");
}

} // namespace

void sectionsSelfTest() {
    std::vector<Samples> toneSamples(2);
    for (int m = 0; m < 4800; ++m) {
        const float value = float(std::sin(0.1 * m) * 0.3);
        toneSamples[0].push_back(value);
        toneSamples[1].push_back(-value);
    }
    const AudioClip tone = AudioClip::fromSamples(std::move(toneSamples), 48000);
    const AudioClip constantClip = AudioClip::fromSamples({Samples(4800, 0.25f)}, 48000);
    const Cue marker{Uuid::random(), 0.025, QStringLiteral("Note"), QString()};

    // 1-7: one timeline, split, trimmed, restored and reordered.
    SectionTimeline original(tone, QStringLiteral("Original"));
    original.split(2400);
    if (original.sections.size() != 2) failSections("Split creates two sections");
    if (!sameSamples(original.render(), tone)) failSections("Contiguous split is sample-exact, without crossfade");
    original.sections[0].upper = 1200;
    const auto layout = original.placements();
    hardCheck(layout.size() > 1);
    if (layout[1].overlap != 240) failSections("Discontinuous join uses 5 ms crossfade");
    const AudioClip crossfaded = original.render();
    if (crossfaded.channelCount() < 1 || crossfaded.frames() != 3360)
        failSections("Crossfade overlap reflected in duration");
    for (const Channel& channel : crossfaded.channels)
        for (float sample : *channel)
            if (!std::isfinite(sample)) failSections("Crossfade finite");
    original.sections[0].upper = 2400;
    if (!sameSamples(original.render(), tone)) failSections("Extending trim recovers original samples");
    original.automatic = false;
    std::swap(original.sections[0], original.sections[1]);
    {
        const Samples moved = original.render().channel(0);
        Samples expected(tone.channel(0).begin() + 2400, tone.channel(0).end());
        expected.insert(expected.end(), tone.channel(0).begin(), tone.channel(0).begin() + 2400);
        if (moved != expected) failSections("Move section reorders samples");
    }

    // 8: a marker follows its audio to its new place.
    SectionTimeline old(tone, QStringLiteral("Old"));
    old.split(2400);
    SectionTimeline swapped = old;
    swapped.automatic = false;
    std::swap(swapped.sections[0], swapped.sections[1]);
    const std::vector<Cue> remapped = swapped.remap({marker}, old);
    if (remapped.size() != 1 || std::fabs(remapped[0].time - 0.075) > 1e-6)
        failSections("Markers follow moved source audio");

    // 9-13: gain and fades, a split inside a fade, the stored form and a range past the source.
    SectionTimeline shaped(tone, QStringLiteral("Old"));
    shaped.sections[0].gain = -6;
    shaped.sections[0].fadeIn = 0.01;
    shaped.sections[0].fadeOut = 0.01;
    const AudioClip r = shaped.render();
    hardCheck(r.channelCount() > 0 && r.frames() > 2400);
    if (r.channel(0).front() != 0.0f || r.channel(0).back() != 0.0f) failSections("Section fade endpoints");
    if (std::fabs(r.channel(0)[2400] - 0.5011872f * tone.channel(0)[2400]) >= 1e-6f) failSections("Section gain");
    SectionTimeline splitInFade = shaped;
    splitInFade.split(200);
    if (!sameSamples(splitInFade.render(), r)) failSections("Split within a fade preserves the envelope");
    const SectionTimeline stored = decodedSectionTimeline(encodedSectionTimeline(shaped));
    if (!sameSamples(stored.render(), r)) failSections("Editable source and settings persist");
    SectionTimeline invalid = shaped;
    invalid.sections[0].upper = 99999;
    try {
        invalid.render();
        throw pluginError("Invalid section accepted");
    } catch (const PluginError& error) {
        // The timeline's own error is a file error: any error of the program's domain fails.
        if (std::strcmp(error.domain(), kErrorDomain) == 0) failSections("Invalid source bounds rejected");
    }

    // 14: equal constant levels stay constant through a linear crossfade.
    SectionTimeline constant(constantClip, QStringLiteral("Constant"));
    constant.split(2400);
    constant.sections[0].upper = 2000;
    const AudioClip constantRender = constant.render();
    for (float sample : constantRender.channel(0))
        if (std::fabs(sample - 0.25f) > 1e-6f) failSections("Linear crossfade unity");

    // 15-24: the same through the Studio's commands.
    Studio studio;
    openOnlyDocument(studio, QStringLiteral("Sections"), tone);
    studio.enableSections();
    if (studio.playhead() != 0.05) studio.setPlayhead(0.05);
    const auto firstSection = [&studio]() {
        hardCheck(studio.active().sections && !studio.active().sections->sections.empty());
        return studio.active().sections->sections.front();
    };
    const auto trim = [&studio, &firstSection](int64_t delta) {
        studio.trimSection(firstSection().id, false, delta);
    };
    studio.splitSection();
    waitForEdit(studio);
    if (!studio.active().sections || studio.active().sections->sections.size() != 2)
        failSections("Studio split integration");
    trim(-1200);
    waitForEdit(studio);
    if (studio.clip().frames() != 3360) failSections("Studio trim updates playback/export audio");
    studio.undo();
    if (!sameSamples(studio.clip(), tone) || firstSection().upper != 2400) failSections("Undo restores source trim");
    studio.redo();
    if (studio.clip().frames() != 3360 || firstSection().upper != 1200)
        failSections("Redo restores trim and crossfade");
    trim(1200);
    waitForEdit(studio);
    if (!sameSamples(studio.clip(), tone)) failSections("Restore trimmed edge in Studio");
    studio.setSelection(TimeRange{0.025, 0.075});
    studio.trim();
    waitForEdit(studio);
    if (!studio.active().sections || studio.clip().frames() != 2400)
        failSections("Crop retains editable source sections");
    studio.undo();
    studio.setSelection(TimeRange{0.025, 0.075});
    studio.deleteSelection();
    waitForEdit(studio);
    if (studio.clip().frames() != 2160) failSections("Delete selection crossfades retained sections");
    studio.undo();
    studio.setClipboard(tone);
    if (studio.playhead() != 0.05) studio.setPlayhead(0.05);
    studio.pasteAudio();
    waitForEdit(studio);
    if (studio.clip().frames() != 9120 || !studio.active().sections ||
        studio.active().sections->sections.size() != 3)
        failSections("Paste joins crossfade and retain sources");
    studio.undo();
    studio.commit(QStringLiteral("Gain"), tone.processed(std::nullopt, "Gain", -3));
    if (studio.active().sections) failSections("Applied processing renders section layout");
    studio.undo();
    if (!studio.active().sections) failSections("Undo applied processing restores editable layout");

    printLine(
        "PASS: editable sections, exact split, reversible trims, reorder, gain/fades, crossfades, markers, "
        "persistence, crop/delete/paste, undo/redo and processing integration.");
}

} // namespace tq
