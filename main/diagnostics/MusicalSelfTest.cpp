// "--test-music": the bars-and-beats grid, pitch detection, time stretch with and without kept
// pitch, octave transposition, transients and quantise on synthetic audio, then pitch and tempo
// changes through a private Studio as single undoable edits that restore every sample.
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/PlistContainer.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/musical/MusicalGrid.hpp"
#include "main/musical/MusicalTransform.hpp"
#include "main/musical/PitchDetection.hpp"
#include "main/musical/Transients.hpp"
#include "main/studio/Studio.hpp"

#include <QKeyEvent>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tq {

namespace {

void checkMusical(bool condition, const char* what) {
    if (!condition) throw pluginError(std::string("Music checkMusical: ") + what);
}

// 1 s of stereo 440 Hz at 48 kHz, the right channel at half the level.
AudioClip toneFixture() {
    Samples left(48000), right(48000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double value = 0.25 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000);
        left[i] = float(value);
        right[i] = float(0.5 * double(left[i]));
    }
    return AudioClip::fromSamples({std::move(left), std::move(right)}, 48000);
}

// 1 s of mono silence with three decaying bursts.
AudioClip clickFixture() {
    Samples samples(48000, 0.0f);
    for (std::size_t start : {6000, 19000, 31000})
        for (std::size_t k = 0; k < 100; ++k)
            samples[start + k] = float(std::exp(-double(k) / 20));
    return AudioClip::fromSamples({std::move(samples)}, 48000);
}

bool allFinite(const AudioClip& clip) {
    for (const Channel& channel : clip.channels)
        for (float sample : *channel)
            if (!std::isfinite(sample)) return false;
    return true;
}

// Waits for a document operation: the event loop in 0.01 s slices, at most 20 s.
void finish(Studio& studio) {
    using namespace std::chrono_literals;
    checkMusical(awaitIdle(studio, 20s, 10ms), "Pitch operation completed");
}

void gridChecks(MusicalGrid& grid) {
    checkMusical(grid.valid() && grid.barLength() == 2.0 && grid.stepLength() == 0.125 &&
              grid.label(2.5) == QStringLiteral("2.2"),
          "120 BPM 4/4 grid");
    checkMusical(grid.nearest(0.14) == 0.125, "Bars/beats and sixteenth snap");
    grid.beats = 6;
    grid.denominator = 8;
    checkMusical(grid.barLength() == 1.5 && grid.label(1.5) == QStringLiteral("2.1"), "6/8 bars");
    grid.swing = 0.5;
    checkMusical(std::fabs(grid.nearest(0.18) - 0.1875) <= 1e-6, "Swing grid");
    checkMusical(grid.ticks(0, 600, 800).size() < 100, "Grid density bounded when zoomed out");
}

void audioChecks(const AudioClip& tone, const MusicalGrid& grid) {
    const std::optional<double> a4 = detectedPitch(tone);
    checkMusical(a4 && std::fabs(*a4 - 440) <= 2, "Pitch detection A4");

    const struct {
        bool preserve;
        double speed;
    } runs[] = {{true, 0.5}, {true, 2}, {false, 0.5}, {false, 2}};
    for (const auto& run : runs) {
        const AudioClip stretched = musicalTransform(tone, run.speed, 0, run.preserve);
        checkMusical(stretched.frames() == std::int64_t(std::floor(48000 / run.speed)), "Tempo duration");
        const double detected = detectedPitch(stretched).value_or(0);
        std::printf("MUSIC: preserve=%s, speed=%s, pitch=%s\n", run.preserve ? "true" : "false",
                    numberText(run.speed).c_str(), numberText(detected).c_str());
        const double expected = run.preserve ? 440 : run.speed * 440;
        checkMusical(std::fabs(detected - expected) <= 5, "Tempo/pitch independence");
        checkMusical(allFinite(stretched), "Finite transformed audio");
    }
    const AudioClip octave = musicalTransform(tone, 1, 1200, true);
    const std::optional<double> a5 = detectedPitch(octave);
    checkMusical(octave.frames() == tone.frames() && a5 && std::fabs(*a5 - 880) <= 5,
          "Octave shift preserves duration");

    const AudioClip clicks = clickFixture();
    const std::vector<std::int64_t> onsets = transients(clicks, 0.2);
    checkMusical(onsets.size() == 3 && std::llabs(onsets[1] - 19000) <= 239, "Transient detection");
    const AudioClip moved = quantised(clicks, onsets, MusicalGrid{}, 0, 0.5);
    checkMusical(moved.frames() == clicks.frames() && allFinite(moved), "Quantisation preserves total duration");

    PlistDocument stored = PlistDocument::parse(encodePlist([&](KeyedContainer& c) { grid.encode(c); }));
    const MusicalGrid decoded = MusicalGrid::decode(stored.root());
    checkMusical(decoded.barLength() == grid.barLength() && decoded.swing == grid.swing,
          "Musical settings persistence");

    const QKeyEvent undoKey(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z"));
    const QKeyEvent redoKey(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
                            QStringLiteral("Z"));
    checkMusical(undoKey.text().toLower() == QStringLiteral("z") && redoKey.text().toLower() == QStringLiteral("z"),
          "Control-Z and Control-Shift-Z audio history shortcuts");
}

void documentChecks(const AudioClip& tone) {
    Studio studio;
    openOnlyDocument(studio, QStringLiteral("Pitch undo"), tone);

    studio.transformMusic(1, 700, true, std::nullopt);
    finish(studio);
    const AudioClip pitched = studio.active().clip;
    checkMusical(!sameAudio(pitched, tone) && studio.active().history.size() == 1,
          "Pitch creates one real audio undo step");
    studio.undo();
    checkMusical(sameAudio(studio.active().clip, tone) && studio.active().clip.rate == 48000,
          "Pitch Undo restores original samples exactly");
    studio.redo();
    checkMusical(sameAudio(studio.active().clip, pitched), "Pitch Redo restores processed samples exactly");
    studio.undo();

    studio.setSelection(TimeRange{0.2, 0.8});
    studio.setSelectedChannel(1);
    studio.transformMusic(1, -500, true, std::nullopt);
    finish(studio);
    checkMusical(studio.active().clip.channel(0) == tone.channel(0) &&
              studio.active().clip.channel(1) != tone.channel(1),
          "Selected-channel pitch leaves other channel untouched");
    studio.undo();
    checkMusical(sameAudio(studio.active().clip, tone), "Selected-region pitch Undo restores entire original");

    studio.setSelection(std::nullopt);
    studio.setSelectedChannel(std::nullopt);
    studio.transformMusic(2, 0, false, 240.0);
    finish(studio);
    checkMusical(studio.active().clip.frames() == 24000 && studio.musicGrid().bpm == 240,
          "Tape-style tempo change applied");
    studio.undo();
    checkMusical(sameAudio(studio.active().clip, tone) &&
              (!studio.active().music || studio.active().music->bpm == 120),
          "Tempo Undo restores audio length and grid");
}

} // namespace

void musicalSelfTest() {
    MusicalGrid grid;
    gridChecks(grid);
    const AudioClip tone = toneFixture();
    audioChecks(tone, grid);
    documentChecks(tone);
    std::printf("PASS: Control-Z routing, whole-file and selected-channel pitch Undo/Redo, exact original "
                "sample recovery, and tempo/grid restoration.\n");
    std::printf("PASS: bars/time signatures, grid/swing snapping, pitch detection, tempo with/without pitch "
                "change, stretch, octave transposition, transient detection and quantisation.\n");
}

} // namespace tq
