// The detailed wave analysis against an independent numpy transcription (every field), against sox
// and ffmpeg's statistics, loudness and spectral centroid, and on the degenerate inputs: silence,
// zero frames, non-finite samples, the window layout and the level bins.
#include "main/analysis/DetailedAnalysis.hpp"
#include "main/analysis/LevelBins.hpp"
#include "support/TestSignals.hpp"
#include "support/TestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <sstream>

using tq::AudioClip;
using tq::DetailedAnalysis;
using tq::Samples;
namespace ts = tq::testsupport;

namespace {

constexpr double kRate = 48000;

Samples generate(size_t frames, const std::function<float(size_t)>& value) {
    Samples s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = value(i);
    return s;
}

Samples sine(double frequency, double amplitude, double seconds, double phase = 0) {
    return tq::test::sine(frequency, kRate, int64_t(seconds * kRate), amplitude, phase);
}

Samples noise(double amplitude, double seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(float(-amplitude), float(amplitude));
    return generate(size_t(seconds * kRate), [&](size_t) { return uniform(random); });
}

// 0.2 s of a 440 Hz tone, then 0.3 s of silence, over and over.
Samples bursts(double seconds) {
    return generate(size_t(seconds * kRate), [](size_t i) {
        const double t = double(i) / kRate;
        return std::fmod(t, 0.5) < 0.2 ? float(0.6 * std::sin(2 * M_PI * 440 * t)) : 0.0f;
    });
}

// A 100 Hz square at full scale: runs of 240 samples at exactly +1 and -1.
Samples square(double seconds) {
    return generate(size_t(seconds * kRate), [](size_t i) { return (i / 240) % 2 ? -1.0f : 1.0f; });
}

struct Signal {
    std::string name;
    std::vector<Samples> channels;
};

// One signal of each kind the measurement treats differently.
std::vector<Signal> signals() {
    const double binHz = kRate / 4096;
    Samples left = sine(1000, 0.7, 1.5);
    Samples inverted = left, offset = left;
    for (float& x : inverted)
        x = -x;
    for (float& x : offset)
        x = 0.5f * x + 0.05f;
    return {
        {"sine on a bin", {sine(100 * binHz, 1.0, 2)}},
        {"sine off a bin", {sine(1000, 0.5, 1.3, 0.3)}},
        {"noise", {noise(0.3, 1.7, 3)}},
        {"bursts with quiet gaps", {bursts(2.2)}},
        {"clipped square", {square(0.6)}},
        {"identical stereo", {left, left}},
        {"inverted stereo", {left, inverted}},
        {"offset stereo", {left, offset}},
        {"silence", {Samples(30000, 0.0f)}},
        {"three channels", {sine(300, 0.4, 1.1), noise(0.1, 1.1, 5), bursts(1.1)}},
        {"short", {noise(0.5, 0.05, 9)}},
    };
}

// Equal within `relative` of the larger magnitude, or both within `absolute` of each other.
void expectClose(double ours, double theirs, const std::string& what, double relative = 1e-9,
                 double absolute = 1e-12) {
    if (ours == theirs) return;
    const double tolerance = relative * std::max(std::fabs(ours), std::fabs(theirs)) + absolute;
    EXPECT_NEAR(ours, theirs, tolerance) << what;
}

nlohmann::json reference(const AudioClip& clip, double offset, const ts::ScratchFolder& scratch) {
    const std::string raw = scratch.file("samples.f32");
    std::string bytes;
    for (const auto& channel : clip.channels)
        bytes.append(reinterpret_cast<const char*>(channel->data()), channel->size() * sizeof(float));
    ts::writeFile(raw, bytes);
    const ts::ProcessResult run =
        ts::runProcess({"/usr/bin/python3", ts::sourceDir() + "/tests/analysis/detailed_reference.py", raw,
                        std::to_string(clip.channelCount()), "48000", std::to_string(offset)});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    return nlohmann::json::parse(run.output);
}

// Runs a checker and gives its standard error, where sox and ffmpeg print their figures.
std::string diagnostics(const std::vector<std::string>& command) {
    const ts::ProcessResult run = ts::runProcess(command);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    return run.error;
}

// The numbers after `label` on each line that holds it: the first of each line (ffmpeg's one
// figure per line), or every one (sox's columns).
std::vector<double> figures(const std::string& text, const std::string& label, bool everyColumn = false) {
    std::vector<double> found;
    const std::regex number(R"(-?[0-9]+(\.[0-9]+)?|-inf)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(label);
        if (at == std::string::npos) continue;
        const std::string rest = line.substr(at + label.size());
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), number); it != std::sregex_iterator();
             ++it) {
            found.push_back(std::stod(it->str()));
            if (!everyColumn) break;
        }
    }
    return found;
}

} // namespace

TEST(DetailedAnalysisMeasure, AgreesWithANumpyTranscription) {
    ts::ScratchFolder scratch;
    for (const Signal& signal : signals()) {
        SCOPED_TRACE(signal.name);
        const AudioClip clip = AudioClip::fromSamples(signal.channels, kRate);
        const DetailedAnalysis ours = DetailedAnalysis::measure(clip, signal.name, 1.25);
        const nlohmann::json theirs = reference(clip, 1.25, scratch);
        ASSERT_EQ(ours.channels.size(), theirs["channels"].size());
        EXPECT_EQ(ours.frames, clip.frames());
        EXPECT_EQ(ours.binHz, kRate / 4096);
        for (size_t c = 0; c < ours.channels.size(); ++c) {
            const tq::ChannelAnalysis& a = ours.channels[c];
            const nlohmann::json& b = theirs["channels"][c];
            expectClose(a.peak, b["peak"], "peak");
            expectClose(a.rms, b["rms"], "rms");
            expectClose(a.crest, b["crest"], "crest");
            expectClose(a.dc, b["dc"], "dc");
            expectClose(a.peakTime, b["peakTime"], "peakTime");
            EXPECT_EQ(a.clipped, b["clipped"].get<int64_t>());
            EXPECT_EQ(a.longestClip, b["longestClip"].get<int64_t>());
            expectClose(a.quietPercent, b["quietPercent"], "quietPercent");
            expectClose(a.crossingRate, b["crossingRate"], "crossingRate");
            for (size_t k = 0; k < 48; ++k)
                expectClose(ours.histogram[c][k], theirs["histogram"][c][k],
                            "histogram " + std::to_string(k));
            ASSERT_EQ(ours.spectrum[c].size(), 2049u);
            for (size_t k = 0; k < 2049; ++k)
                EXPECT_NEAR(ours.spectrum[c][k], theirs["spectrum"][c][k].get<double>(), 1e-6) << "bin " << k;
            expectClose(ours.dominant[c], theirs["dominant"][c], "dominant");
            expectClose(ours.centroid[c], theirs["centroid"][c], "centroid");

            const tq::WaveCharacter& w = ours.character[c];
            const nlohmann::json& v = theirs["character"][c];
            expectClose(w.positive, v["positive"], "positive");
            expectClose(w.negative, v["negative"], "negative");
            expectClose(w.headroom, v["headroom"], "headroom");
            expectClose(w.clippedPercent, v["clippedPercent"], "clippedPercent");
            expectClose(w.quietSeconds, v["quietSeconds"], "quietSeconds");
            expectClose(w.longestQuiet, v["longestQuiet"], "longestQuiet");
            expectClose(w.rmsSpread, v["rmsSpread"], "rmsSpread");
            EXPECT_EQ(w.spectralValid, v["spectralValid"].get<bool>());
            expectClose(w.bandwidth, v["bandwidth"], "bandwidth");
            expectClose(w.rolloff, v["rolloff"], "rolloff");
            expectClose(w.flatness, v["flatness"], "flatness");
            expectClose(w.entropy, v["entropy"], "entropy");
            for (size_t b = 0; b < 5; ++b)
                expectClose(w.bands[b], v["bands"][b], "band " + std::to_string(b));
        }
        ASSERT_EQ(ours.phase.size(), theirs["phase"].size());
        for (size_t i = 0; i < ours.phase.size(); ++i) {
            EXPECT_EQ(ours.phase[i].x, theirs["phase"][i][0].get<double>());
            EXPECT_EQ(ours.phase[i].y, theirs["phase"][i][1].get<double>());
        }
        ASSERT_EQ(ours.stereo.has_value(), !theirs["stereo"].is_null());
        if (ours.stereo) {
            expectClose(ours.stereo->mid, theirs["stereo"]["mid"], "mid");
            expectClose(ours.stereo->side, theirs["stereo"]["side"], "side");
            expectClose(ours.stereo->sidePercent, theirs["stereo"]["sidePercent"], "sidePercent");
            expectClose(ours.stereo->balance, theirs["stereo"]["balance"], "balance");
        }
    }
}

TEST(DetailedAnalysisMeasure, AgreesWithSoxAndFfmpegStatistics) {
    ts::ScratchFolder scratch;
    const std::vector<Signal> checked = {
        {"noise", {noise(0.3, 1.7, 3)}},
        {"stereo", {sine(1000, 0.7, 1.5, 0.3), noise(0.2, 1.5, 4)}},
        {"offset",
         {generate(72000, [](size_t i) { return float(0.3 * std::sin(double(i) * 0.01) + 0.01); })}},
    };
    for (const Signal& signal : checked) {
        SCOPED_TRACE(signal.name);
        const AudioClip clip = AudioClip::fromSamples(signal.channels, kRate);
        const std::string file = scratch.file("signal.wav");
        clip.writeWav(file, true);
        const DetailedAnalysis ours = DetailedAnalysis::measure(clip, signal.name, 0);
        const size_t count = clip.channelCount();

        // sox prints an "Overall" column first when there is more than one channel.
        const std::string sox = diagnostics({"sox", file, "-n", "stats"});
        const size_t first = count > 1 ? 1 : 0;
        const auto soxPeak = figures(sox, "Pk lev dB", true), soxRms = figures(sox, "RMS lev dB", true),
                   soxDC = figures(sox, "DC offset", true);
        ASSERT_EQ(soxPeak.size(), first + count) << sox;
        for (size_t c = 0; c < count; ++c) {
            EXPECT_NEAR(ours.channels[c].peak, soxPeak[first + c], 0.01);
            EXPECT_NEAR(ours.channels[c].rms, soxRms[first + c], 0.01);
            EXPECT_NEAR(ours.channels[c].dc, soxDC[first + c], 1e-6);
        }

        // astats prints each channel, then the overall figures.
        const std::string astats = diagnostics(
            {"ffmpeg", "-nostats", "-hide_banner", "-i", file, "-af", "astats", "-f", "null", "-"});
        const auto peak = figures(astats, "Peak level dB:"), rms = figures(astats, "RMS level dB:"),
                   dc = figures(astats, "DC offset:"), crossings = figures(astats, "Zero crossings:");
        ASSERT_GE(peak.size(), count) << astats;
        for (size_t c = 0; c < count; ++c) {
            EXPECT_NEAR(ours.channels[c].peak, peak[c], 0.01);
            EXPECT_NEAR(ours.channels[c].rms, rms[c], 0.01);
            EXPECT_NEAR(ours.channels[c].dc, dc[c], 1e-6);
            // No sample of these signals is exactly 0, where the two counts may differ; astats also
            // counts a first sample above zero as a crossing.
            const double first = clip.channel(c)[0] > 0 ? 1 : 0;
            EXPECT_NEAR(ours.channels[c].crossingRate * double(ours.frames) / kRate + first, crossings[c],
                        1e-6);
        }

        const std::string loudness = diagnostics(
            {"ffmpeg", "-nostats", "-hide_banner", "-i", file, "-af", "ebur128", "-f", "null", "-"});
        // The last "I:" is the summary's integrated loudness.
        const auto integrated = figures(loudness, " I:");
        ASSERT_FALSE(integrated.empty()) << loudness;
        ASSERT_TRUE(ours.loudness.integrated);
        EXPECT_NEAR(*ours.loudness.integrated, integrated.back(), 0.1);
    }
}

TEST(DetailedAnalysisMeasure, SteadySineCentroidMatchesFfmpeg) {
    ts::ScratchFolder scratch;
    const AudioClip clip = AudioClip::fromSamples({sine(1000, 0.5, 8)}, kRate);
    const std::string file = scratch.file("sine.wav");
    clip.writeWav(file, true);
    const ts::ProcessResult run =
        ts::runProcess({"ffmpeg", "-nostats", "-hide_banner", "-i", file, "-af",
                        "aspectralstats=win_size=4096,ametadata=print:file=-", "-f", "null", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const auto centroids = figures(run.output, "lavfi.aspectralstats.1.centroid=");
    ASSERT_GT(centroids.size(), 10u);
    double mean = 0;
    for (double c : centroids)
        mean += c / double(centroids.size());
    const DetailedAnalysis ours = DetailedAnalysis::measure(clip, "sine", 0);
    EXPECT_NEAR(ours.centroid[0], mean, 0.01 * mean);
}

TEST(DetailedAnalysisMeasure, SineOnABinSilenceAndWindowLayout) {
    const double binHz = kRate / 4096;
    const DetailedAnalysis sine1 =
        DetailedAnalysis::measure(AudioClip::fromSamples({sine(64 * binHz, 1, 1)}, kRate), "s", 0);
    EXPECT_NEAR(sine1.spectrum[0][64], 0, 0.01);
    EXPECT_EQ(sine1.dominant[0], 64 * binHz);
    EXPECT_NEAR(sine1.channels[0].crest, 3.0103, 0.01);

    const DetailedAnalysis silent =
        DetailedAnalysis::measure(AudioClip::fromSamples({Samples(5000)}, kRate), "s", 0);
    const tq::ChannelAnalysis& c = silent.channels[0];
    EXPECT_EQ(c.peak, -300);
    EXPECT_EQ(c.rms, -300);
    EXPECT_EQ(c.crest, 0);
    EXPECT_EQ(silent.histogram[0][0], 100);
    for (double value : silent.spectrum[0])
        EXPECT_EQ(value, -150);
    EXPECT_EQ(silent.dominant[0], 0);
    EXPECT_EQ(silent.centroid[0], 0);
    EXPECT_EQ(silent.character[0].headroom, 300);
    EXPECT_FALSE(silent.character[0].spectralValid);
    EXPECT_NEAR(silent.character[0].quietSeconds, 5000 / kRate, 1e-12);

    // A tone only inside the second window of three is seen; a tone after the last full window
    // start of a long region is in the last window.
    Samples threeWindows(4096 * 3, 0.0f);
    for (size_t i = 4096; i < 8192; ++i)
        threeWindows[i] = float(std::sin(2 * M_PI * 64 * double(i) / 4096));
    const DetailedAnalysis three =
        DetailedAnalysis::measure(AudioClip::fromSamples({threeWindows}, kRate), "s", 0);
    EXPECT_NEAR(three.spectrum[0][64], 10 * std::log10(1.0 / 3), 0.01);
}

TEST(DetailedAnalysisMeasure, EdgeCases) {
    struct Case {
        std::string name;
        std::vector<Samples> channels;
        std::function<void(const DetailedAnalysis&)> check;
    };
    const std::vector<Case> cases = {
        {"a sample of exactly 1.0 is clipped and in the top bin",
         {{0.5f, 1.0f, -1.0f, 0.2f}},
         [](const DetailedAnalysis& a) {
             EXPECT_EQ(a.channels[0].clipped, 2);
             EXPECT_EQ(a.channels[0].longestClip, 2);
             EXPECT_EQ(a.histogram[0][47], 50);
         }},
        {"0.001 is not quiet, 0.000999 is",
         {{0.001f, 0.000999f}},
         [](const DetailedAnalysis& a) { EXPECT_EQ(a.channels[0].quietPercent, 50); }},
        {"the first of two equal maxima gives the peak time",
         {{0.1f, -0.8f, 0.8f, 0.2f}},
         [](const DetailedAnalysis& a) { EXPECT_DOUBLE_EQ(a.channels[0].peakTime, 2.0 + 1 / kRate); }},
        {"a 50 ms block at exactly -60 dBFS RMS is active",
         {Samples(2400, 0.001f)},
         [](const DetailedAnalysis& a) { EXPECT_EQ(a.character[0].quietSeconds, 0); }},
        {"identical channels have no side",
         {{0.3f, -0.2f, 0.1f}, {0.3f, -0.2f, 0.1f}},
         [](const DetailedAnalysis& a) {
             EXPECT_EQ(a.stereo->side, -300);
             EXPECT_EQ(a.stereo->sidePercent, 0);
             EXPECT_EQ(a.stereo->balance, 0);
         }},
        {"opposite channels have no mid",
         {{0.3f, -0.2f, 0.1f}, {-0.3f, 0.2f, -0.1f}},
         [](const DetailedAnalysis& a) {
             EXPECT_EQ(a.stereo->mid, -300);
             EXPECT_EQ(a.stereo->sidePercent, 100);
         }},
        {"10000 stereo frames give 2000 phase points",
         {Samples(10000, 0.1f), Samples(10000, 0.2f)},
         [](const DetailedAnalysis& a) { EXPECT_EQ(a.phase.size(), 2000u); }},
        {"3000 stereo frames give 3000 phase points",
         {Samples(3000, 0.1f), Samples(3000, 0.2f)},
         [](const DetailedAnalysis& a) { EXPECT_EQ(a.phase.size(), 3000u); }},
        {"mono has no phase and no stereo",
         {Samples(3000, 0.1f)},
         [](const DetailedAnalysis& a) {
             EXPECT_TRUE(a.phase.empty());
             EXPECT_FALSE(a.stereo);
         }},
        {"zero frames give zero ratios",
         {Samples{}, Samples{}},
         [](const DetailedAnalysis& a) {
             for (const tq::ChannelAnalysis& c : a.channels) {
                 EXPECT_EQ(c.dc, 0);
                 EXPECT_EQ(c.quietPercent, 0);
                 EXPECT_EQ(c.crossingRate, 0);
                 EXPECT_EQ(c.rms, -300);
             }
             for (double share : a.histogram[0])
                 EXPECT_EQ(share, 0);
             EXPECT_EQ(a.character[0].clippedPercent, 0);
             EXPECT_FALSE(a.stereo);
             EXPECT_TRUE(a.phase.empty());
         }},
        {"a NaN sample is in the top bin and carries through the sums",
         {{0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f, -0.5f}},
         [](const DetailedAnalysis& a) {
             EXPECT_EQ(a.histogram[0][47], 25);
             EXPECT_TRUE(std::isnan(a.channels[0].rms));
             EXPECT_TRUE(std::isnan(a.channels[0].dc));
             EXPECT_EQ(a.channels[0].peak, 20 * std::log10(0.5));
             EXPECT_NE(a.csv().find(",nan,"), std::string::npos);
         }},
        {"an infinite sample is clipped, in the top bin, and infinite in the sums",
         {{0.5f, std::numeric_limits<float>::infinity(), 0.25f, -0.5f}},
         [](const DetailedAnalysis& a) {
             EXPECT_EQ(a.histogram[0][47], 25);
             EXPECT_EQ(a.channels[0].clipped, 1);
             EXPECT_EQ(a.channels[0].rms, std::numeric_limits<double>::infinity());
             EXPECT_NE(a.csv().find(",inf,"), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(DetailedAnalysis::measure(AudioClip::fromSamples(c.channels, kRate), "edge", 2.0));
    }
    // A rate that gives no whole block length takes single samples.
    for (double rate :
         {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        DetailedAnalysis::measure(AudioClip::fromSamples({{0.1f, 0.2f}}, rate), "odd rate", 0);
}

// The table's bins equal the formula's for every float around every edge, and at the extremes.
TEST(LevelBins, TableEqualsTheFormulaAroundEveryEdge) {
    const auto& edges = tq::levelBinEdges();
    for (size_t e = 0; e < edges.size(); ++e) {
        const int bin = int(e) + 1;
        EXPECT_EQ(tq::levelBinByFormula(edges[e]), bin);
        EXPECT_EQ(tq::levelBinByFormula(std::nextafter(edges[e], 0.0f)), bin - 1);
        float x = edges[e];
        for (int step = 0; step < 65536; ++step)
            x = std::nextafter(x, 0.0f);
        for (int step = 0; step < 131072; ++step, x = std::nextafter(x, 2.0f)) {
            ASSERT_EQ(tq::levelBin(x), tq::levelBinByFormula(x)) << x;
            ASSERT_EQ(tq::levelBin(-x), tq::levelBinByFormula(-x)) << -x;
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {0.0f, -0.0f, 1e-45f, 1e-12f, 1.0f, -1.0f, 3.4e38f, inf, -inf})
        EXPECT_EQ(tq::levelBin(x), tq::levelBinByFormula(x)) << x;
    EXPECT_EQ(tq::levelBin(std::numeric_limits<float>::quiet_NaN()), 47);
    EXPECT_EQ(tq::levelBin(-std::numeric_limits<float>::quiet_NaN()), 47);
    EXPECT_EQ(tq::levelBin(0.0f), 0);
    EXPECT_EQ(tq::levelBin(1.0f), 47);
}

// Long audio measures its loudness on a second thread; the figures are those of the plain order.
TEST(DetailedAnalysisMeasure, LongAudioGivesTheSameFigures) {
    const AudioClip clip = AudioClip::fromSamples({noise(0.4, 12.5, 21), sine(440, 0.3, 12.5)}, kRate);
    ASSERT_GE(clip.frames() * 2, 1 << 20);
    const DetailedAnalysis both = DetailedAnalysis::measure(clip, "long", 0);
    const tq::AudioReport loudness = tq::AudioReport::measure(clip);
    EXPECT_EQ(both.loudness.integrated, loudness.integrated);
    EXPECT_EQ(both.loudness.momentary, loudness.momentary);
    EXPECT_EQ(both.loudness.correlation, loudness.correlation);
    for (size_t c = 0; c < 2; ++c) {
        const DetailedAnalysis one =
            DetailedAnalysis::measure(AudioClip({clip.channels[c]}, kRate), "one", 0);
        EXPECT_EQ(both.channels[c].rms, one.channels[0].rms);
        EXPECT_EQ(both.channels[c].crossingRate, one.channels[0].crossingRate);
        EXPECT_EQ(both.histogram[c], one.histogram[0]);
        EXPECT_EQ(both.spectrum[c], one.spectrum[0]);
        EXPECT_EQ(both.character[c].entropy, one.character[0].entropy);
        EXPECT_EQ(both.character[c].rmsSpread, one.character[0].rmsSpread);
    }
    EXPECT_EQ(both.phase.size(), 2000u);
    ASSERT_TRUE(both.stereo);
}
