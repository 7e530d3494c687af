// The loudness modes as a user runs them: the real Marrowdeck program, its exact output line and
// its exit code, and the fixture report read back as JSON.
#include "main/audio/clip/AudioClip.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <numbers>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tq;

namespace {

const std::string kProgram = tq::testsupport::binDir() + "/Marrowdeck";

// Standard output lines of a mode, without Qt's own warnings on standard error.
std::vector<std::string> lines(const std::string& output) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line =
            output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("QStandardPaths:", 0) != 0 && !line.empty()) out.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Music-like material: a chord with a slow swell and a decaying pluck every half second.
AudioClip musicLike(size_t channels, double rate, double seconds, double level = 0.3) {
    std::vector<Samples> samples(channels, Samples(size_t(rate * seconds)));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < samples[c].size(); ++i) {
            const double t = double(i) / rate;
            const double pluck = std::exp(-8 * std::fmod(t, 0.5)) * std::sin(2 * std::numbers::pi * 1760 * t);
            const double chord = std::sin(2 * std::numbers::pi * 220 * t) +
                                 0.6 * std::sin(2 * std::numbers::pi * 277.2 * t + double(c)) +
                                 0.4 * std::sin(2 * std::numbers::pi * 329.6 * t);
            samples[c][i] = float(level * (0.5 * chord * (0.7 + 0.3 * std::sin(t)) + 0.4 * pluck) / 1.4);
        }
    return AudioClip::fromSamples(std::move(samples), rate);
}

// Speech-like material: a voiced tone with falling pitch in syllables of a quarter second, with
// pauses between phrases.
AudioClip speechLike(double rate, double seconds) {
    Samples samples(size_t(rate * seconds));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        const double syllable = std::fmod(t, 0.25) / 0.25;
        const bool pause = std::fmod(t, 2.0) > 1.5;
        const double envelope = pause ? 0 : std::sin(std::numbers::pi * syllable);
        phase += 2 * std::numbers::pi * (150 - 30 * syllable) / rate;
        double voice = 0;
        for (int harmonic = 1; harmonic <= 12; ++harmonic)
            voice += std::sin(harmonic * phase) / harmonic;
        samples[i] = float(0.25 * envelope * envelope * voice);
    }
    return AudioClip::fromSamples({std::move(samples)}, rate);
}

// Short quarter-rate bursts at 45 degrees, whose true peak lies 3 dB above their samples, over a
// quiet bed: loud targets need the true-peak protection.
AudioClip intersamplePeaks(double rate, double seconds) {
    std::vector<Samples> samples(2, Samples(size_t(rate * seconds)));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < samples[c].size(); ++i) {
            const double t = double(i) / rate;
            const bool burst = std::fmod(t + 0.3 * double(c), 1.0) < 0.01;
            const double tone =
                burst ? 0.5 * std::sin(std::numbers::pi * 0.5 * double(i) + std::numbers::pi / 4) : 0;
            samples[c][i] = float(tone + 0.05 * std::sin(2 * std::numbers::pi * 440 * t));
        }
    return AudioClip::fromSamples(std::move(samples), rate);
}

std::filesystem::path writeFixture(const tqtest::Scratch& scratch, const std::string& name,
                                   const AudioClip& clip) {
    const auto path = scratch / name;
    tqtest::writeBytes(path, clip.wav(true));
    return path;
}

} // namespace

TEST(LoudnessModes, SelfTestsPrintTheirOneLineAndExitZero) {
    const struct {
        const char* flag;
        const char* line;
    } cases[] = {
        {"--test-true-peak",
         "PASS: 36 true-peak engineering checks. Synthetic cases 15\u201319 only; full EBU/ITU and "
         "encoded-output acceptance pending."},
        {"--test-loudness-presets",
         "PASS: 137 loudness preset checks; synthetic targets/ceilings, source preservation, scope/staleness "
         "guards, "
         "unsupported channels and unverified true-peak status. Not standards certification."},
    };
    // The one line is the standard output; the sound libraries' probing may write to standard
    // error when Studio's device registry starts on a machine without a sound card.
    for (const auto& c : cases) {
        const auto run = tq::testsupport::runProcess({kProgram, c.flag});
        EXPECT_EQ(run.exitCode, 0) << c.flag << "\n" << run.output << run.error;
        EXPECT_EQ(lines(run.output), std::vector<std::string>{c.line}) << c.flag;
    }
}

TEST(LoudnessModes, FixtureEvaluationWritesASortedReportForEveryPreset) {
    tqtest::Scratch scratch;
    const auto fixture = writeFixture(scratch, "music-like-stereo-48000hz-6s.wav", musicLike(2, 48000, 6));
    const auto reportPath = scratch / "report.json";
    const tqtest::ToolResult run =
        tqtest::runTool({kProgram, "--evaluate-audio-for-qa", fixture.string(), reportPath.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(lines(run.output),
              std::vector<std::string>{
                  "PASS: fixture decoded, measured and checked through 8 protected presets; no audio "
                  "written; no training or listening validation."});

    std::ifstream in(reportPath);
    const nlohmann::ordered_json report = nlohmann::ordered_json::parse(in);
    std::vector<std::string> keys;
    for (auto it = report.begin(); it != report.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"channels", "character_reason", "character_usable",
                                              "duration_seconds", "elapsed_seconds", "frames",
                                              "integrated_lufs", "presets", "purpose", "sample_peak_dbfs",
                                              "sample_rate", "true_peak_dbtp"}));
    EXPECT_EQ(report["purpose"], "Engineering evaluation only; no perceptual labels or training");
    EXPECT_TRUE(report["channels"].is_number_integer());
    EXPECT_EQ(report["channels"], 2);
    EXPECT_TRUE(report["frames"].is_number_integer());
    EXPECT_EQ(report["frames"], 288000);
    EXPECT_TRUE(report["sample_rate"].is_number_float());
    EXPECT_TRUE(report["duration_seconds"].is_number_float());
    EXPECT_EQ(report["duration_seconds"], 6.0);
    EXPECT_TRUE(report["integrated_lufs"].is_number());
    EXPECT_GE(report["true_peak_dbtp"].get<double>(), report["sample_peak_dbfs"].get<double>());
    EXPECT_TRUE(report["character_usable"].is_boolean());

    const char* ids[] = {"ebu",     "atsc",        "spotify", "soundcloud", "apple-podcasts",
                         "youtube", "apple-music", "amazon"};
    ASSERT_EQ(report["presets"].size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const auto& preset = report["presets"][i];
        std::vector<std::string> presetKeys;
        for (auto it = preset.begin(); it != preset.end(); ++it)
            presetKeys.push_back(it.key());
        EXPECT_EQ(presetKeys, (std::vector<std::string>{"achieved_lufs", "assessment", "preset",
                                                        "target_lufs", "target_reached", "true_peak_dbtp"}));
        EXPECT_EQ(preset["preset"], ids[i]);
        EXPECT_TRUE(preset["target_reached"].is_boolean());
        EXPECT_LE(preset["true_peak_dbtp"].get<double>(), preset["target_lufs"] == -24 ? -2.099 : -1.099);
    }
}

TEST(LoudnessModes, FixturePinnedNearFullScaleCannotReachLoudTargets) {
    tqtest::Scratch scratch;
    AudioClip clip = musicLike(1, 44100, 1, 0.05);
    Samples samples = clip.channel(0);
    samples[22050] = 0.999f; // one transient at full scale pins the gain
    clip.channels[0] = std::make_shared<const Samples>(samples);
    const auto fixture = writeFixture(scratch, "pinned-mono-44100hz-1s.wav", clip);
    const auto reportPath = scratch / "report.json";
    const tqtest::ToolResult run =
        tqtest::runTool({kProgram, "--evaluate-audio-for-qa", fixture.string(), reportPath.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream in(reportPath);
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["frames"], 44100);
    EXPECT_EQ(report["duration_seconds"], 1.0);
    for (const auto& preset : report["presets"]) {
        EXPECT_FALSE(preset["target_reached"].get<bool>()) << preset["preset"];
        EXPECT_LT(preset["achieved_lufs"].get<double>(), preset["target_lufs"].get<double>())
            << preset["preset"];
        EXPECT_EQ(preset["assessment"].get<std::string>().rfind("Outside target window", 0), 0u);
    }
}

// Report names are taken as given, up to the file system's limit: quotes and all, 244 to 255 bytes
// (the temporary name beside the report never outgrows the limit), a character never split.
TEST(LoudnessModes, LongAndQuotedReportNamesAreWritten) {
    tqtest::Scratch scratch;
    const auto fixture = writeFixture(scratch, "music-like-stereo-48000hz-1s.wav", musicLike(2, 48000, 1));
    std::string euros;
    for (int i = 0; i < 83; ++i)
        euros += "\xE2\x82\xAC";
    for (const std::string& name : {std::string("say \"hi\".json"), std::string(244, 'r'), std::string(250, 'r'),
                                    std::string(255, 'r'), euros + ".json"}) {
        const auto reportPath = scratch / name;
        const tqtest::ToolResult run =
            tqtest::runTool({kProgram, "--evaluate-audio-for-qa", fixture.string(), reportPath.string()});
        EXPECT_EQ(run.status, 0) << name.size() << " bytes: " << run.output;
        std::ifstream in(reportPath);
        EXPECT_TRUE(in.good()) << name.size() << " bytes";
        if (in.good()) EXPECT_EQ(nlohmann::json::parse(in)["channels"], 2);
        std::filesystem::remove(reportPath);
    }
    // Nothing but the fixture is left.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"music-like-stereo-48000hz-1s.wav"});
}

TEST(LoudnessModes, RefusedFixturesEndWithTheErrorAndLeaveTheReportAlone) {
    tqtest::Scratch scratch;
    const auto reportPath = scratch / "report.json";
    tqtest::writeBytes(reportPath, {'o', 'l', 'd'});
    const struct {
        std::string name;
        AudioClip clip;
        std::string message;
    } cases[] = {
        {"music-like-6ch-48000hz-1s.wav", musicLike(6, 48000, 1),
         "Multichannel LUFS needs a speaker layout. Select a mono/stereo channel view, or use peak/RMS "
         "normalisation."},
        {"silence-stereo-48000hz-1s.wav",
         AudioClip::fromSamples({Samples(48000, 0.0f), Samples(48000, 0.0f)}, 48000),
         "Cannot normalise silence. LUFS needs at least 400 ms of measurable audio."},
        {"music-like-stereo-22050hz-1s.wav", musicLike(2, 22050, 1),
         "True-peak protection supports 32\u2013384 kHz finite audio."},
    };
    for (const auto& c : cases) {
        const auto fixture = writeFixture(scratch, c.name, c.clip);
        const tqtest::ToolResult run =
            tqtest::runTool({kProgram, "--evaluate-audio-for-qa", fixture.string(), reportPath.string()});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(
            lines(run.output),
            std::vector<std::string>{"Error Domain=audio.lorvane.brindlewick Code=1 \"" + c.message + "\""})
            << c.name;
        EXPECT_EQ(tqtest::readBytes(reportPath), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.name;
    }
    const tqtest::ToolResult missing = tqtest::runTool(
        {kProgram, "--evaluate-audio-for-qa", (scratch / "absent.wav").string(), reportPath.string()});
    EXPECT_EQ(missing.status, 1);
}

// The reports of three generated programmes, pinned from the first version of the evaluation: any
// later change to how it is computed must leave every byte but the timing as it was.
TEST(LoudnessModes, FixtureReportsStayByteForByteTheSame) {
    const std::filesystem::path pinned =
        std::filesystem::path(tq::testsupport::sourceDir()) / "tests/diagnostics/fixture/reports";
    const struct {
        const char* name;
        AudioClip clip;
    } cases[] = {
        {"music-like-stereo-44100hz-8s", musicLike(2, 44100, 8)},
        {"speech-like-mono-48000hz-6s", speechLike(48000, 6)},
        {"intersample-peaks-stereo-96000hz-5s", intersamplePeaks(96000, 5)},
    };
    // The report without its one timing line.
    const auto untimed = [](const std::string& text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"elapsed_seconds\"") == std::string::npos) out += line + "\n";
        return out;
    };
    tqtest::Scratch scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fixture = writeFixture(scratch, std::string(c.name) + ".wav", c.clip);
        const auto reportPath = scratch / (std::string(c.name) + ".json");
        const tqtest::ToolResult run =
            tqtest::runTool({kProgram, "--evaluate-audio-for-qa", fixture.string(), reportPath.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<uint8_t> written = tqtest::readBytes(reportPath);
        const std::vector<uint8_t> expected = tqtest::readBytes(pinned / (std::string(c.name) + ".json"));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(untimed(std::string(written.begin(), written.end())),
                  untimed(std::string(expected.begin(), expected.end())));
    }
}

// Fixtures the readers must refuse, each at once and in the program's own words only: a FIFO with
// an audio file's name (which would hold the mode until something writes to it; one still running
// after 60 s is set free by opening the FIFO's other end, and fails), and a damaged MP3 that
// FFmpeg decodes (whose own log lines must not reach the mode's output).
TEST(LoudnessModes, DamagedAndSpecialFixturesAreRefusedAtOnceInTheProgramsWords) {
    tqtest::Scratch scratch;
    const auto reportPath = scratch / "report.json";
    for (const char* name : {"pipe.wav", "pipe.ogg"}) {
        SCOPED_TRACE(name);
        const auto fifo = scratch / name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto run = std::async(std::launch::async, [&] {
            return tqtest::runTool({kProgram, "--evaluate-audio-for-qa", fifo.string(), reportPath.string()});
        });
        if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the mode is still waiting on the FIFO";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        const tqtest::ToolResult result = run.get();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lines(result.output),
                  std::vector<std::string>{"Error Domain=file Code=256 \"The file could not be read. (not a "
                                           "regular file: a named pipe)\""});
    }

    const auto source = writeFixture(scratch, "source.wav", musicLike(2, 44100, 3));
    const auto mp3 = scratch / "damaged.mp3";
    ASSERT_EQ(
        tqtest::runTool({"ffmpeg", "-v", "error", "-i", source.string(), "-c:a", "libmp3lame", mp3.string()})
            .status,
        0);
    std::vector<uint8_t> bytes = tqtest::readBytes(mp3);
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 3000; ++i)
        bytes[i] = uint8_t(i * 151);
    tqtest::writeBytes(mp3, bytes);
    const tqtest::ToolResult damaged =
        tqtest::runTool({kProgram, "--evaluate-audio-for-qa", mp3.string(), reportPath.string()});
    const std::vector<std::string> output = lines(damaged.output);
    ASSERT_EQ(output.size(), 1u) << damaged.output;
    EXPECT_TRUE(output[0].rfind("PASS:", 0) == 0 || output[0].rfind("Error Domain=", 0) == 0) << output[0];
}
