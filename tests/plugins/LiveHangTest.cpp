// A plug-in that passes its trial and then never returns from a block of live playback, on a JACK
// dummy server of this program alone: playback stops with words that name the slot, the slot is
// marked failed, the window keeps answering, Play plays again once the slot is gone, and the
// program's end does not wait for the audio thread left inside the plug-in.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "StudioRackTestSupport.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "platform/lv2/PluginCalls.hpp"
#include "tests/platform/lv2/HostileBundles.hpp"
#include "tests/support/TestSupport.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

using namespace tq;
using racktest::tones;
using racktest::waitUntil;

namespace {

const std::string kHangKind = "hang-run-outside-trial";

// A `jackd -d dummy` of this program alone, made the default server before anything talks to one.
class HangJack {
  public:
    HangJack() : name_("tq-live-hang-" + std::to_string(getpid())), logs_("tq-live-hang-jackd.") {
        pid_ = testsupport::startProcess({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p",
                                          "512", "-C", "2", "-P", "2"},
                                         logs_.path(), testsupport::ErrorStream::merged);
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        up_ = pid_ > 0 && waitUntil(
                              [] {
                                  jack_client_t* probe = jack_client_open("tq-hang-probe", JackNoStartServer, nullptr);
                                  if (probe) jack_client_close(probe);
                                  return probe != nullptr;
                              },
                              30);
    }
    ~HangJack() { end(); }
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(std::exchange(pid_, -1), &status, 0);
    }
    bool up() const { return up_; }

  private:
    std::string name_;
    testsupport::ScratchFolder logs_;
    pid_t pid_ = -1;
    bool up_ = false;
};

HangJack* hangJack = nullptr;

RackEffect hangSlot() {
    auto unit = LV2Unit::instantiate(tq::testing::hostileURI(kHangKind));
    EXPECT_NE(unit, nullptr);
    RackEffect slot(EffectKind::audioUnit);
    if (unit) slot.plugin = describeRackUnit(*unit);
    return slot;
}

// Ticks as the window's timer does until `done`, noting the longest time one turn of the loop took.
template <class Condition> bool tickUntil(Studio& studio, Condition done, double seconds, double* longest = nullptr) {
    QElapsedTimer turn;
    return waitUntil(
        [&] {
            turn.start();
            studio.tick();
            if (longest) *longest = std::max(*longest, double(turn.elapsed()) / 1000);
            QTest::qWait(20);
            return done();
        },
        seconds);
}

class LiveHang : public racktest::RackFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(hangJack && hangJack->up());
        racktest::RackFixture::SetUp();
        saved = pluginDeadlines();
        pluginDeadlines().block = 1;
    }
    void TearDown() override {
        pluginDeadlines() = saved;
        racktest::RackFixture::TearDown();
    }
    PluginDeadlines saved;
};

TEST_F(LiveHang, APluginStuckInPlaybackCostsOnlyItselfAndPlayWorksAgain) {
    open(tones(20, 48000, 1));
    studio->setRack({RackEffect(EffectKind::highpass), hangSlot()});
    const Uuid id = studio->rack()[1].id;
    studio->togglePlay();
    settle();
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();

    // The fourth block never returns: within a few seconds playback stops and says who.
    double longest = 0;
    ASSERT_TRUE(tickUntil(*studio, [&] { return !studio->playing(); }, 8, &longest))
        << studio->status().toStdString();
    EXPECT_EQ(studio->status().toStdString(),
              "Live effect failed. Playback stopped. Slot 2, Hostile " + kHangKind + ": did not answer within 1 second.");
    EXPECT_LT(longest, 0.2) << "a tick took " << longest << " s";
    ASSERT_TRUE(studio->rackPlugins().failed.count(id));

    // The window answers: ticks and events go on, nothing waits for the stuck audio thread.
    longest = 0;
    tickUntil(*studio, [] { return false; }, 0.5, &longest);
    EXPECT_LT(longest, 0.2) << "a tick took " << longest << " s";

    // While the slot is on it is refused at once; turned off, the rest of the chain plays on the
    // server again, nothing of the plug-in made; removed, too.
    studio->togglePlay();
    settle();
    EXPECT_FALSE(studio->playing());
    EXPECT_NE(studio->status().indexOf(QStringLiteral("did not answer")), -1) << studio->status().toStdString();

    auto rack = studio->rack();
    rack.back().enabled = false;
    studio->setRack(rack);
    const double off = studio->playhead();
    studio->togglePlay();
    settle();
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    ASSERT_TRUE(tickUntil(*studio, [&] { return studio->playhead() > off + 0.5; }, 6))
        << "position " << studio->playhead() << " status " << studio->status().toStdString();
    EXPECT_TRUE(studio->playing()) << studio->status().toStdString();
    studio->stop();

    rack.pop_back();
    studio->setRack(rack);
    const double from = studio->playhead();
    studio->togglePlay();
    settle();
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    ASSERT_TRUE(tickUntil(*studio, [&] { return studio->playhead() > from + 0.5; }, 6))
        << "position " << studio->playhead() << " status " << studio->status().toStdString();
    EXPECT_TRUE(studio->playing()) << studio->status().toStdString();
    studio->stop();

    // And again: a second start of the new session plays as well.
    const double second = studio->playhead();
    studio->togglePlay();
    settle();
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    EXPECT_TRUE(tickUntil(*studio, [&] { return studio->playhead() > second + 0.3; }, 6))
        << studio->status().toStdString();
    studio->stop();
}

// The program ends within 2 s of a quit while the audio thread of a given-up run is stuck in a plug-in.
TEST_F(LiveHang, QuittingAfterAStuckPlaybackEndsTheProgramAtOnce) {
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const auto result = testsupport::runProcess({self, "--quit-after-stuck-playback"});
    const auto ended = std::chrono::steady_clock::now().time_since_epoch();
    ASSERT_EQ(result.exitCode, 0) << result.output << result.error;
    const std::string marker = "stopped at ";
    const std::size_t at = result.output.find(marker);
    ASSERT_NE(at, std::string::npos) << result.output << result.error;
    const std::chrono::nanoseconds stopped(std::stoll(result.output.substr(at + marker.size())));
    EXPECT_LT(std::chrono::duration<double>(ended - stopped).count(), 2.0);
}

// The child of the test above: playback given up on the stuck plug-in, then the end the program's
// Quit takes (the event loop left, the sound session ended or left, the last step).
int quitAfterStuckPlayback() {
    int code = 0;
    {
        Studio studio;
        studio.timer()->stop();
        Session session;
        session.name = QStringLiteral("hang.wav");
        session.original = session.clip = tones(20, 48000, 1);
        studio.setSessions({session});
        if (!studio.choose(0, true)) return 3;
        studio.setRack({hangSlot()});
        pluginDeadlines().block = 1;
        studio.togglePlay();
        if (!waitUntil([&] { return !studio.busy(); }, 10) || !studio.playing()) return 4;
        if (!tickUntil(studio, [&] { return !studio.playing(); }, 10)) return 5;
        std::printf("stopped at %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                     std::chrono::steady_clock::now().time_since_epoch())
                                                                     .count()));
        std::fflush(stdout);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        code = QCoreApplication::exec();
    }
    if (!PortAudioSystem::shared().end()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    leaveWithoutPluginThreads(code);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    const bool child = argc > 1 && std::strcmp(argv[1], "--quit-after-stuck-playback") == 0;
    // Only the hostile bundle, before anything reads the LV2 folders.
    const testsupport::ScratchFolder plugins("tq-live-hang-lv2.");
    std::filesystem::copy(tq::testing::hostileBundle(kHangKind), plugins.path() + "/" + kHangKind + ".lv2",
                          std::filesystem::copy_options::recursive);
    setenv("LV2_PATH", plugins.path().c_str(), 1);
    QGuiApplication app(argc, argv);
    // The child plays on its parent's server.
    if (child) return quitAfterStuckPlayback();
    int code = 0;
    {
        HangJack jack;
        hangJack = &jack;
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
        // The audio thread left inside the plug-in: end as the program does.
        const bool ended = PortAudioSystem::shared().end();
        jack.end();
        if (!ended) {
            std::fflush(nullptr);
            std::_Exit(code);
        }
    }
    leaveWithoutPluginThreads(code);
    return code;
}
