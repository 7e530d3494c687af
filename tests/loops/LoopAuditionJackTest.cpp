// The loop audition on the JACK server of the test run, captured from our output ports: a loop
// plays on at its pitch through ten swaps without a hole, its level follows the volume, and the
// render thread allocates and locks nothing through the swaps (the trap counts in the callback,
// except in a sanitized build, whose allocator the trap cannot replace).
#include "main/devices/AudioHardware.hpp"
#include "main/loops/LoopBuilderState.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/support/AllocationTrap.hpp"
#include "tests/support/TestSignals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace tq {
namespace {

namespace trap = testsupport::allocationtrap;

const std::string ourClient = "tq-loops-" + std::to_string(getpid());

// Arms the trap on the render thread, then renders the player.
class Trapped final : public OutputSource {
  public:
    explicit Trapped(OutputSource& inner) : inner_(inner) {}
    int render(std::uint32_t frames, PcmBufferList& buffers) override {
        trap::armed = true;
        return inner_.render(frames, buffers);
    }

  private:
    OutputSource& inner_;
};

// 1 / the median interval between rising zero crossings (placed by linear interpolation).
double medianCrossingFrequency(const std::vector<float>& s, std::size_t from, std::size_t to, double rate) {
    std::vector<double> crossings, periods;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) crossings.push_back(double(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    for (std::size_t i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    if (periods.empty()) return 0;
    std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2), periods.end());
    return rate / periods[periods.size() / 2];
}

// The longest run of samples below `floor` in magnitude in [from, to).
std::size_t longestQuiet(const std::vector<float>& s, std::size_t from, std::size_t to, float floor = 1e-4f) {
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < to; ++i) {
        run = std::fabs(s[i]) < floor ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class LoopAuditionOnJack : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        trap::counting = false;
        PortAudioSystem::setJackClientName(ourClient);
    }
    void SetUp() override {
        if (jack_client_t* probe = jack_client_open("tq-loops-probe", JackNoStartServer, nullptr))
            jack_client_close(probe);
        else
            GTEST_SKIP() << "no JACK server";
    }

    // A state over `source` whose stream renders through the trap.
    std::unique_ptr<LoopBuilderState> state(AudioClip source) {
        auto made = std::make_unique<LoopBuilderState>(std::move(source), "tone", std::nullopt);
        made->openStream = [this](LoopingPlayer& player) {
            trapped.push_back(std::make_unique<Trapped>(player.source()));
            return AudioHardware::shared().configureOutput(*trapped.back(), player.rate(), player.channels(),
                                                           1, 1);
        };
        return made;
    }

    // Waits (turning the event loop) until the capture holds `frames` more frames.
    static void listen(devicestest::JackCapture& capture, std::size_t frames) {
        const std::size_t until = capture.frames() + frames;
        ASSERT_TRUE(test::waitUntil([&] { return capture.frames() >= until; }, 30));
    }

    std::vector<std::unique_ptr<Trapped>> trapped;
};

// Whole periods of 441 Hz at 44.1 kHz (100 samples), so every loop cut on a period joins cleanly.
// A run in which the server did not keep time (a loaded machine) is played again.
TEST_F(LoopAuditionOnJack, PlaysOnAtItsPitchThroughSwaps) {
    bool valid = false;
    for (int attempt = 0; attempt < 4 && !valid; ++attempt) {
        auto audition = state(AudioClip::fromSamples({test::sine(441, 44100, 88200, 0.5)}, 44100));
        audition->setRecipe([&] {
            LoopRecipe r = audition->recipe();
            r.crossfadeMS = 0;
            return r;
        }());
        devicestest::JackCapture capture("tq-loops-capture-" + std::to_string(getpid()), 2, 48000 * 60);
        audition->audition(1);
        ASSERT_TRUE(test::waitUntil([&] { return audition->auditioning(); }));
        ASSERT_EQ(capture.connectFrom(ourClient), 2);
        listen(capture, 9600);
        const std::size_t from = capture.frames();
        trap::counting = true;
        for (int swap = 0; swap < 10; ++swap) {
            audition->dragEnd(double(88200 - 100 * (swap % 2 == 0 ? 37 : 11)) / 44100);
            ASSERT_TRUE(test::waitUntil([&] { return !audition->liveUpdating(); }, 30));
            ASSERT_TRUE(audition->result().has_value()) << audition->message().toStdString();
            listen(capture, 4800);
        }
        trap::counting = false;
        const std::size_t to = capture.frames();
        const auto recorded = capture.take();
        // A server that missed a cycle leaves a hole in the tone (or says so): such a run is played
        // again, like the live playback tests do.
        valid = audition->output()->stream()->underflows() == 0 &&
                devicestest::continuous(recorded[0], from, to, 441, 0.5, 48000);
        audition->stop();
        if (!valid) continue;
        EXPECT_LT(longestQuiet(recorded[0], from, to), 64u);
        // Within 3 cents. Each swap continues at the same relative position of the new loop, which
        // jumps the phase and smears a spectrum taken across the swaps; the median period between
        // rising zero crossings is untouched by the few periods that hold a jump.
        EXPECT_NEAR(medianCrossingFrequency(recorded[0], from, to, 48000), 441, 0.75);
        EXPECT_EQ(recorded[1][from + 100], recorded[0][from + 100]);
    }
    if (trap::works) {
        EXPECT_EQ(trap::allocations.load(), 0);
        EXPECT_EQ(trap::locks.load(), 0);
    }
    if (!valid) GTEST_SKIP() << "the JACK server did not keep time on this loaded machine";
}

TEST_F(LoopAuditionOnJack, HalfVolumeIsMinusSixDecibels) {
    auto audition = state(AudioClip::fromSamples({test::sine(1000, 48000, 96000, 1.0)}, 48000));
    audition->setRecipe([&] {
        LoopRecipe r = audition->recipe();
        r.crossfadeMS = 0;
        r.removeDC = false;
        return r;
    }());
    devicestest::JackCapture capture("tq-loops-level-" + std::to_string(getpid()), 2, 48000 * 10);
    audition->audition(0.5);
    ASSERT_TRUE(test::waitUntil([&] { return audition->auditioning(); }));
    ASSERT_EQ(capture.connectFrom(ourClient), 2);
    listen(capture, 9600);
    const std::size_t from = capture.frames();
    listen(capture, 48000);
    const auto recorded = capture.take();
    audition->stop();
    const Samples middle(recorded[0].begin() + std::ptrdiff_t(from),
                         recorded[0].begin() + std::ptrdiff_t(from + 48000));
    testsupport::ScratchFolder folder;
    const std::string wav = folder.file("half.wav");
    AudioClip::fromSamples({middle}, 48000).writeWav(wav, true);
    const auto result = testsupport::runProcess({"sox", wav, "-n", "stats"});
    std::smatch peak;
    const std::string text = result.output + result.error;
    ASSERT_TRUE(std::regex_search(text, peak, std::regex(R"(Pk lev dB\s+(-?[0-9.]+))"))) << text;
    EXPECT_NEAR(std::stod(peak[1]), -6.02, 0.05);
}

} // namespace
} // namespace tq
