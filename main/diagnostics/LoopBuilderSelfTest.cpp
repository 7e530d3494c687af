// "--test-loops": the offline loop builder on synthetic 48 kHz audio, no window, nothing written.
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/loops/LoopConstruction.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace tq {

namespace {

constexpr double kRate = 48000;

void check(bool holds, const char* what) {
    if (!holds) throw pluginError(std::string("Loop check: ") + what);
}

LoopRecipe recipe(double start, double end, double crossfade, bool equalPower, bool removeDC, bool fitBeats,
                  double beats) {
    LoopRecipe r;
    r.start = start;
    r.end = end;
    r.crossfadeMS = crossfade;
    r.equalPower = equalPower;
    r.removeDC = removeDC;
    r.preventClipping = true;
    r.fitBeats = fitBeats;
    r.bpm = 120;
    r.beats = beats;
    return r;
}

AudioClip level(float value) {
    return AudioClip::fromSamples({Samples(48000, value)}, kRate);
}

} // namespace

void loopBuilderSelfTest() {
    Samples tone(48000);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = float(0.4 * std::sin(2 * std::numbers::pi * 223 * double(n) / kRate) + 0.1);
    Samples half(tone.size());
    for (size_t n = 0; n < tone.size(); ++n)
        half[n] = tone[n] * 0.5f;
    const Samples built = tone;
    const AudioClip stereo = AudioClip::fromSamples({tone, half}, kRate);
    const Samples& source = stereo.channel(0);
    const double length = double(stereo.frames()) / kRate;

    // Recipe A: region 0 ... 47856, overlap 960.
    const size_t n = 47856 - 960;
    const AudioClip a = builtLoop(stereo, recipe(0, 0.997, 20, false, false, false, 4));
    check(a.channelCount() > 0 && a.channel(0).size() == n, "Overlap duration");
    const Samples& loop = a.channel(0);
    check(loop[0] == source[n], "Loop begins with tail at overlap start");
    check(loop[n - 1] == source[n - 1], "Wrap is an original adjacent sample pair");
    check(std::fabs(loop[959] - source[959]) < 0.000001 && loop[960] == source[960],
          "Crossfade end continuity");
    bool linked = a.channelCount() == 2;
    for (size_t j = 0; linked && j < loop.size(); ++j)
        linked = std::fabs(0.5f * loop[j] - a.channel(1)[j]) < 0.000001;
    check(linked, "Shared stereo boundaries and linked amplitude");
    check(source == built, "Original stays unchanged");

    const std::int64_t seam = matchedLoopEnd(stereo, 0, 48000, 0.1);
    check(seam >= 43200 && seam <= 47999 && std::fabs(source[size_t(seam)] - source[0]) < 0.01,
          "Phase matching finds a nearby periodic seam");

    const AudioClip b = builtLoop(stereo, recipe(0, 0.997, 20, false, true, true, 2));
    bool finite = b.channelCount() > 0 && b.frames() == 48000;
    for (size_t c = 0; finite && c < b.channelCount(); ++c)
        for (const float sample : b.channel(c))
            finite = finite && std::isfinite(sample);
    check(finite, "Exact musical length after pitch-preserving overlap");

    const AudioClip c = builtLoop(stereo, recipe(0, length, 0, false, false, false, 4));
    bool same = c.channelCount() == stereo.channelCount();
    for (size_t i = 0; same && i < c.channelCount(); ++i)
        same = c.channel(i) == stereo.channel(i);
    check(same, "Zero crossfade leaves source unchanged");

    std::string refusal;
    try {
        builtLoop(stereo, recipe(-1, length, 0, false, false, false, 4));
        refusal = "Invalid boundaries accepted";
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    check(refusal.find("accepted") == std::string::npos, "Invalid boundary validation");

    const AudioClip e = builtLoop(level(0.5f), recipe(0, 1, 20, false, true, false, 4));
    bool silent = e.channelCount() > 0;
    if (silent)
        for (const float sample : e.channel(0))
            silent = silent && sample == 0;
    check(silent, "DC removal produces finite silence");

    const AudioClip f = builtLoop(level(0.9f), recipe(0, 1, 50, true, false, false, 4));
    float peak = 0;
    if (f.channelCount() > 0)
        for (const float sample : f.channel(0))
            peak = std::max(peak, sample);
    check(peak <= 1, "Equal-power crossfade clipping protection");

    const AudioClip six = AudioClip::fromSamples({tone, tone, tone, tone, tone, tone}, kRate);
    const AudioClip g = builtLoop(six, recipe(0, 1, 20, false, true, false, 4));
    check(g.channelCount() == 6 && g.channel(0) == g.channel(1), "Multichannel joins stay aligned");

    std::printf(
        "PASS: loop overlap length, boundary and crossfade continuity, stereo/multichannel alignment, "
        "source preservation, seam matching, exact beat duration, validation, DC removal and clipping "
        "protection.\n");
}

} // namespace tq
