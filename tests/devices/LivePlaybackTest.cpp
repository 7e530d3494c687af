// Live playback on the JACK server of the test run (dummy backend, 48 kHz, 256-frame periods):
// what our output ports play is recorded by a JACK client of the test, then measured: pitch and
// length at each speed and document rate, the listening volume, and the end of a run.
#include "DevicesTestSupport.hpp"
#include "main/devices/LiveRackPlayer.hpp"
#include "tests/support/TestSignals.hpp"

#include <QSettings>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <regex>
#include <thread>

using namespace tq;
using namespace std::chrono_literals;

namespace {

const std::string ourClient = "tq-live-" + std::to_string(getpid());

class LivePlayback : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(ourClient); }
    void SetUp() override {
        settings = std::make_unique<QSettings>(QString::fromStdString(folder.file("settings.ini")),
                                               QSettings::IniFormat);
        hardware = std::make_unique<AudioHardware>(settings.get());
    }

    // 0.3 s of silence (room for the recorder to connect), then `seconds` of a 1 kHz tone.
    static AudioClip tone(double rate, double seconds, double amplitude, size_t channels = 2) {
        Samples samples(size_t(0.3 * rate), 0.0f);
        const Samples sine = test::sine(1000, rate, int64_t(seconds * rate), amplitude);
        samples.insert(samples.end(), sine.begin(), sine.end());
        return AudioClip::fromSamples(std::vector<Samples>(channels, samples), rate);
    }

    // How a run came through: whole; with a hole in a run the server reported late (a cycle missed
    // on a loaded machine, an xrun: the test cannot judge it); or with a hole and no late cycle,
    // which only the program can have made.
    enum class Run { whole, late, holed };

    // Plays the clip to its end and returns what reached our ports. A run with a hole that the
    // server reported late is played again, up to five times; `run` says how the last one came
    // through. `late` counts the cycles the server reported late in the run returned: frames it
    // may have dropped at the tone's ends, where no hole shows.
    std::vector<std::vector<float>> record(const AudioClip& clip, double speed, double volume, double tone,
                                           double amplitude, Run& run, int* late = nullptr) {
        std::vector<std::vector<float>> recorded;
        run = Run::late;
        for (int attempt = 0; attempt < 5 && run == Run::late; ++attempt) {
            devicestest::JackCapture capture("tq-capture-" + std::to_string(getpid()), 2, 48000 * 12);
            LiveRackPlayer player(clip, 0, false, {}, volume, speed, 0, std::nullopt, 0, *hardware);
            EXPECT_EQ(capture.connectFrom(ourClient), 2);
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!player.done() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            EXPECT_TRUE(player.done());
            // A loaded server runs slower than the clock: wait for its frames, not for time.
            const size_t heard = capture.frames();
            while (capture.frames() < heard + 4800 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            player.stop();
            recorded = capture.take();
            const int xruns = capture.xruns();
            if (late) *late = xruns;
            const auto [first, last] = devicestest::audibleSpan(recorded[0]);
            // The tone's own ends are steps: only what lies between them must be smooth.
            const bool whole =
                first + 200 < last && devicestest::continuous(recorded[0], first + 100, last - 100,
                                                              tone * speed, amplitude * volume, 48000);
            run = whole ? Run::whole : xruns > 0 ? Run::late : Run::holed;
        }
        return recorded;
    }

    // Whether the test goes on with the recording: a hole the server did not report late fails it;
    // runs that every time came with late cycles skip it.
    static bool judged(Run run) {
        if (run == Run::holed)
            ADD_FAILURE() << "the tone has a hole although the server reported no late cycle";
        return run == Run::whole;
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AudioHardware> hardware;
};

// "Pk lev dB" and "RMS lev dB" of the first channel, as sox reads the file.
std::pair<double, double> soxLevels(const std::string& wav) {
    const auto result = testsupport::runProcess({"sox", wav, "-n", "stats"});
    const std::string text = result.output + result.error;
    std::smatch peak, rms;
    EXPECT_TRUE(std::regex_search(text, peak, std::regex(R"(Pk lev dB\s+(-?[0-9.]+))"))) << text;
    EXPECT_TRUE(std::regex_search(text, rms, std::regex(R"(RMS lev dB\s+(-?[0-9.]+))"))) << text;
    return {std::stod(peak[1]), std::stod(rms[1])};
}

} // namespace

TEST_F(LivePlayback, PitchAndLengthAtEverySpeedAndRate) {
    struct Case {
        double rate;
        double speed;
    };
    const double seconds = 0.5;
    for (const Case c : std::vector<Case>{
             {44100, 1}, {44100, 0.5}, {44100, 2}, {8000, 1}, {8000, 2}, {192000, 1}, {192000, 0.5}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz at speed " + std::to_string(c.speed));
        Run run = Run::late;
        int late = 0;
        const auto recorded = record(tone(c.rate, seconds, 0.5), c.speed, 1, 1000, 0.5, run, &late);
        if (run == Run::late) GTEST_SKIP() << "the JACK server did not keep time on this loaded machine";
        if (!judged(run)) continue;
        ASSERT_EQ(recorded.size(), 2u);
        const auto [first, last] = devicestest::audibleSpan(recorded[0]);
        ASSERT_LT(first, last) << "nothing was heard";
        // One period, plus the few frames at either end where the converter's filter fades the tone
        // in and out below the audible threshold (stretched twice over at half speed), plus a
        // period for each cycle the server reported late (a loaded machine).
        EXPECT_NEAR(double(last - first), seconds * 48000 / c.speed, 256 * (1 + late) + 8 / c.speed);
        const double frequency = devicestest::toneFrequency(recorded[0], first + 480, last - 480, 48000);
        EXPECT_NEAR(frequency, 1000 * c.speed, 1000 * c.speed * 0.001);
        EXPECT_EQ(devicestest::audibleSpan(recorded[1]), std::make_pair(first, last));
    }
}

TEST_F(LivePlayback, HalfVolumeIsMinusSixDecibels) {
    Run run = Run::late;
    const auto recorded = record(tone(48000, 0.5, 1.0, 1), 1, 0.5, 1000, 1.0, run);
    if (run == Run::late) GTEST_SKIP() << "the JACK server did not keep time on this loaded machine";
    if (!judged(run)) return;
    const auto [first, last] = devicestest::audibleSpan(recorded[0], 0.01f);
    ASSERT_LT(first + 9600, last);
    // The steady middle of the tone, mono to both outputs.
    Samples middle(recorded[0].begin() + std::ptrdiff_t(first + 2400),
                   recorded[0].begin() + std::ptrdiff_t(last - 2400));
    EXPECT_EQ(recorded[1][first + 3000], recorded[0][first + 3000]);
    const std::string wav = folder.file("half.wav");
    AudioClip::fromSamples({middle}, 48000).writeWav(wav, true);
    const auto [peak, rms] = soxLevels(wav);
    EXPECT_NEAR(peak, -6.02, 0.05);
    EXPECT_NEAR(rms, -9.03, 0.05);
}

TEST_F(LivePlayback, EndOfARun) {
    // A looping run is never done; a run with a tail plays the tail out before it is.
    LiveRackPlayer looping(tone(48000, 0.1, 0.5), 0, true, {}, 1, 1, 0, std::nullopt, 0, *hardware);
    std::this_thread::sleep_for(800ms);
    EXPECT_FALSE(looping.done());
    looping.stop();
    looping.stop();

    const auto started = std::chrono::steady_clock::now();
    LiveRackPlayer tailed(tone(48000, 0.1, 0.5), 0, false, {}, 1, 1, 0.5, std::nullopt, 0, *hardware);
    EXPECT_EQ(tailed.state()->frames(), int64_t(0.4 * 48000) + 24000);
    while (!tailed.done() && std::chrono::steady_clock::now() - started < 10s)
        std::this_thread::sleep_for(5ms);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(elapsed, 0.9 + 0.15);
    EXPECT_GT(tailed.position(), 0.89);
}

// Extreme files as the sound server receives them: whatever the clip holds, every sample our ports
// play is finite and within the safety bound; at the server's own rate and speed 1 the clip arrives
// sample for sample (a full-scale square at exactly 0 dBFS, not lifted by a band limit).
TEST_F(LivePlayback, ExtremeClipsReachTheServerFiniteBoundedAndExact) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const size_t lead = 14400, length = 24000;
    struct Case {
        const char* name;
        double rate;
        std::function<float(size_t)> sample;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"full-scale square", 48000, [](size_t i) { return (i / 48) % 2 ? -1.0f : 1.0f; }, true},
        {"quiet noise", 48000, [](size_t i) { return float(int(i * 2654435761u % 2001) - 1000) * 1e-7f; }, true},
        {"±1e30", 48000, [](size_t i) { return i % 2 ? 1e30f : -1e30f; }, false},
        {"NaN in a tone", 48000, [&](size_t i) { return i >= 8000 && i < 9000 ? nan : 0.25f * float(std::sin(i * 0.05)); },
         false},
        {"±1e30 converted", 44100, [](size_t i) { return i % 2 ? 1e30f : -1e30f; }, false},
    };
    std::vector<std::string> unjudged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Samples samples(lead, 0.0f);
        const size_t scaled = size_t(double(length) * c.rate / 48000);
        for (size_t i = 0; i < scaled; ++i)
            samples.push_back(c.sample(i));
        const AudioClip clip = AudioClip::fromSamples({samples, samples}, c.rate);
        std::vector<std::vector<float>> recorded;
        int xruns = 1;
        std::uint32_t faults = 0;
        for (int attempt = 0; attempt < 5 && xruns > 0; ++attempt) {
            devicestest::JackCapture capture("tq-capture-" + std::to_string(getpid()), 2, 48000 * 4);
            LiveRackPlayer player(clip, 0, false, {}, 1, 1, 0, std::nullopt, 0, *hardware);
            ASSERT_EQ(capture.connectFrom(ourClient), 2);
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!player.done() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            const size_t heard = capture.frames();
            while (capture.frames() < heard + 4800 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            faults = player.stream()->takeNewFaults();
            EXPECT_EQ(player.stream()->bypassed(), c.rate == 48000);
            player.stop();
            recorded = capture.take();
            xruns = capture.xruns();
        }
        for (const auto& channel : recorded)
            for (const float s : channel) {
                ASSERT_TRUE(std::isfinite(s));
                ASSERT_LE(std::fabs(s), RateConverter::kSafetyBound);
            }
        if (std::string(c.name).find("1e30") != std::string::npos) {
            EXPECT_TRUE(faults & RateConverter::kFaultClamped);
            EXPECT_EQ(*std::max_element(recorded[0].begin(), recorded[0].end()), RateConverter::kSafetyBound);
        }
        if (std::string(c.name).find("NaN") != std::string::npos) EXPECT_TRUE(faults & RateConverter::kFaultNotFinite);
        if (!c.exact) continue;
        if (xruns > 0) {
            unjudged.push_back(c.name);
            continue;
        }
        EXPECT_EQ(faults, 0u);
        // The first sample of the clip's content, then every one after it.
        const auto start = std::find_if(recorded[0].begin(), recorded[0].end(), [](float s) { return s != 0; });
        ASSERT_NE(start, recorded[0].end());
        const size_t at = size_t(start - recorded[0].begin());
        ASSERT_GE(recorded[0].size(), at + length);
        size_t skip = 0;
        while (c.sample(skip) == 0) ++skip;
        for (size_t i = 0; i + skip < length; ++i) {
            ASSERT_EQ(recorded[0][at + i], c.sample(i + skip)) << "frame " << i;
            ASSERT_EQ(recorded[1][at + i], c.sample(i + skip)) << "frame " << i;
        }
    }
    if (!unjudged.empty())
        GTEST_SKIP() << "the JACK server did not keep time on this loaded machine; exactness of "
                     << unjudged.front() << " not judged";
}
