// Plug-ins that take long, never return or crash, met by the live start, Preview and Apply: the
// window keeps answering while a slow plug-in is made, a call past its deadline is given up with
// its slot named and the slot refused until it is turned on again, busy ends so that quitting is
// possible, and a VST3 effect that crashes in its helper is told as a crash and marked failed.
// The LV2 fixture is slowed through its own tq_stall_set(), so that no other process (the trial
// helper) meets a slow plug-in.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "GainRackFixture.hpp"
#include "HostTestSupport.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <dlfcn.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace tq;
using racktest::tones;
using racktest::waitUntil;

namespace {

const std::string kStall = "http://brindlewick.test/lv2/stall";

// The fixture's switch, found in the library the program loaded.
void stallSet(long instantiateMs, long runMs, bool hang) {
    void* library = dlopen((tq::testsupport::lv2FixtureDir() + "/stall.lv2/stall.so").c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto set = reinterpret_cast<void (*)(long, long, int)>(dlsym(library, "tq_stall_set"));
    ASSERT_NE(set, nullptr);
    set(instantiateMs, runMs, hang ? 1 : 0);
}

class PluginStall : public racktest::GainRackFixture {
  protected:
    void SetUp() override {
        racktest::GainRackFixture::SetUp();
        stallSet(0, 0, false);
        saved = pluginDeadlines();
    }
    void TearDown() override {
        // Threads given up on a hanging run() may end now.
        stallSet(0, 0, false);
        pluginDeadlines() = saved;
        racktest::GainRackFixture::TearDown();
        EXPECT_TRUE(waitForPluginThreads(std::chrono::seconds(5)));
    }
    static RackEffect stallSlot() {
        auto unit = LV2Unit::instantiate(kStall);
        EXPECT_NE(unit, nullptr);
        RackEffect slot(EffectKind::audioUnit);
        if (unit) slot.plugin = describeRackUnit(*unit);
        return slot;
    }
    // Runs the event loop until `done`, noting the longest time between two turns of a 10 ms timer.
    template <class Condition> double longestGap(Condition done, double seconds = 20) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer beat;
        beat.setInterval(10);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        beat.start();
        EXPECT_TRUE(waitUntil(done, seconds)) << studio->status().toStdString();
        longest = std::max(longest, clock.elapsed() - last);
        return double(longest) / 1000;
    }
    void setSlotEnabled(std::size_t index, bool enabled) {
        auto rack = studio->rack();
        rack[index].enabled = enabled;
        studio->setRack(rack);
    }

    PluginDeadlines saved;
};

TEST_F(PluginStall, PlayWithASlowPluginKeepsTheWindowAnsweringAndStarts) {
    // A mono plug-in on stereo audio: two instances, made at the audio's rate on the worker.
    stallSet(700, 0, false);
    open(tones(2, 44100));
    studio->setRack({stallSlot()});
    studio->togglePlay();
    EXPECT_TRUE(studio->busy());
    EXPECT_EQ(studio->status(), QStringLiteral("Starting live rack…"));
    const double gap = longestGap([&] { return !studio->busy(); });
    EXPECT_LT(gap, 0.2) << "longest gap " << gap;
    EXPECT_TRUE(studio->playing()) << studio->status().toStdString();
    EXPECT_EQ(studio->status(),
              QStringLiteral("LIVE RACK · Adjust effects while playing. Apply commits the sound."));
    studio->stop();
}

TEST_F(PluginStall, AStartPastTheDeadlineNamesTheSlotAndTheSlotWaitsToBeTurnedOnAgain) {
    pluginDeadlines().load = 0.4;
    open(tones(1, 48000, 1));
    studio->setRack({RackEffect(EffectKind::highpass), stallSlot()});
    stallSet(3000, 0, false);
    QElapsedTimer clock;
    clock.start();
    studio->togglePlay();
    const double gap = longestGap([&] { return !studio->busy(); });
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_LT(gap, 0.2) << "longest gap " << gap;
    EXPECT_FALSE(studio->playing());
    const QString refused =
        QStringLiteral("Live rack could not start: Slot 2, Fixture Stall: did not answer within 1 second.");
    EXPECT_EQ(studio->status(), refused);

    // Refused at once from now on: nothing waits for that plug-in again.
    clock.restart();
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    EXPECT_LT(clock.elapsed(), 300);
    EXPECT_EQ(studio->status(), refused);

    // Turned off and on again, the slot is tried again.
    stallSet(0, 0, false);
    setSlotEnabled(1, false);
    setSlotEnabled(1, true);
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    EXPECT_TRUE(studio->playing()) << studio->status().toStdString();
    studio->stop();
}

TEST_F(PluginStall, APreviewWhosePluginNeverReturnsIsGivenUpAndQuittingIsAllowed) {
    pluginDeadlines().block = 0.4;
    open(tones(1, 48000, 1));
    studio->setRack({stallSlot()});
    stallSet(0, 0, true);
    QElapsedTimer clock;
    clock.start();
    studio->renderRack(false);
    EXPECT_TRUE(studio->busy());
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }, 5));
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(studio->status(),
              QStringLiteral("Rack unchanged: Slot 1, Fixture Stall: did not answer within 1 second."));
    EXPECT_FALSE(studio->previewClip());
    EXPECT_GE(pluginThreadsRunning(), 1);
    EXPECT_FALSE(studio->rackPlugins().units.count(studio->rack()[0].id));

    // Busy is over, so the quit guard's refusal for a running operation no longer stands.

    // Apply refuses the slot at once too.
    studio->renderRack(true);
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->status(),
              QStringLiteral("Rack unchanged: Slot 1, Fixture Stall: did not answer within 1 second."));
}

// A slow but working Preview can be cancelled from the status line: busy ends at once, nothing is
// shown, and the render's thread stops at its next block.
TEST_F(PluginStall, ASlowPreviewCanBeCancelled) {
    open(tones(4, 48000, 1));
    studio->setRack({stallSlot()});
    stallSet(0, 50, false);
    studio->renderRack(false);
    ASSERT_TRUE(studio->busy());
    ASSERT_TRUE(studio->canCancelBusy());
    QTest::qWait(200);
    studio->cancelBusy();
    EXPECT_FALSE(studio->busy());
    EXPECT_FALSE(studio->canCancelBusy());
    EXPECT_EQ(studio->status(), QStringLiteral("Rack unchanged: The render was cancelled."));
    EXPECT_TRUE(waitForPluginThreads(std::chrono::seconds(2)));
    EXPECT_FALSE(studio->previewClip());
    // The slot is not refused: a cancel is the user's, not the plug-in's failure.
    stallSet(0, 0, false);
    studio->renderRack(false);
    settle();
    EXPECT_TRUE(studio->previewClip()) << studio->status().toStdString();
}

// A live VST3 editor's plug-in is loaded and set up on a plug-in thread: the window answers
// meanwhile, and the store keeps the instance for the slot.
TEST_F(PluginStall, OpeningALiveVST3EditorLoadsThePluginOffTheWindowsThread) {
    open(tones(1, 44100, 1));
    studio->setRack({gainSlot(0.5)});
    const Uuid id = studio->rack()[0].id;
    studio->openLiveVST(studio->rack()[0]);
    EXPECT_TRUE(studio->busy());
    EXPECT_FALSE(studio->liveVSTs().instances().count(id));
    settle();
    EXPECT_TRUE(studio->liveVSTs().instances().count(id)) << studio->status().toStdString();
    const QString shown = studio->status();
    // Open again: the instance is ready, nothing more is loaded.
    studio->openLiveVST(studio->rack()[0]);
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->status(), shown);
}

// The program ends within 2 s of a quit while a plug-in's thread is still stuck in it.
TEST_F(PluginStall, QuittingWhileAGivenUpPluginThreadIsStuckEndsTheProgramAtOnce) {
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const auto result = tq::testsupport::runProcess({self, "--quit-after-abandoned-preview"});
    const auto ended = std::chrono::steady_clock::now().time_since_epoch();
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const std::string marker = "abandoned at ";
    const std::size_t at = result.output.find(marker);
    ASSERT_NE(at, std::string::npos) << result.output << result.error;
    const std::chrono::nanoseconds abandoned(std::stoll(result.output.substr(at + marker.size())));
    EXPECT_LT(std::chrono::duration<double>(ended - abandoned).count(), 2.0);
}

// A `jackd -d dummy` of this test alone, the default server of this process while it lives: a
// chain too slow for real time holds up every client of the server it plays on.
class PrivateJack {
  public:
    PrivateJack() : name_("tq-stall-chain-" + std::to_string(getpid())), logs_("tq-stall-jackd.") {
        pid_ = tq::testsupport::startProcess({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000",
                                              "-p", "1024", "-C", "2", "-P", "2"},
                                             logs_.path(), tq::testsupport::ErrorStream::merged);
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        up_ = pid_ > 0 && waitUntil(
                              [] {
                                  jack_client_t* probe = jack_client_open("tq-stall-probe", JackNoStartServer, nullptr);
                                  if (probe) jack_client_close(probe);
                                  return probe != nullptr;
                              },
                              30);
    }
    ~PrivateJack() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool up() const { return up_; }
    // Whether a client other than the server's own has ports on it.
    bool played() const {
        jack_client_t* probe = jack_client_open("tq-stall-look", JackNoStartServer, nullptr);
        if (!probe) return false;
        bool found = false;
        if (const char** ports = jack_get_ports(probe, nullptr, nullptr, 0)) {
            for (const char** port = ports; *port; ++port)
                if (std::strncmp(*port, "system:", 7) != 0 && std::strncmp(*port, "tq-stall-look:", 14) != 0)
                    found = true;
            jack_free(ports);
        }
        jack_client_close(probe);
        return found;
    }

  private:
    std::string name_;
    tq::testsupport::ScratchFolder logs_;
    pid_t pid_ = -1;
    bool up_ = false;
};

// Ticks as the window's timer does until the status matches or `seconds` pass.
bool tickUntil(Studio& studio, const QRegularExpression& status, double seconds) {
    return waitUntil(
        [&] {
            studio.tick();
            QTest::qWait(30);
            return status.match(studio.status()).hasMatch();
        },
        seconds);
}

TEST_F(PluginStall, AChainTooSlowForRealTimeIsToldWhilePlaying) {
    // Before anything of this process talks to a sound server.
    PrivateJack jack;
    ASSERT_TRUE(jack.up());
    const QRegularExpression warning(QStringLiteral(
        "^Playback cannot keep up: Fixture Stall takes (\\d+) ms of each (\\d+) ms block\\.$"));
    open(tones(6, 48000, 1));
    studio->setRack({stallSlot()});
    // At 2 ms a slice it keeps up: nothing is said.
    stallSet(0, 2, false);
    studio->togglePlay();
    settle();
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    EXPECT_TRUE(jack.played());
    EXPECT_FALSE(tickUntil(*studio, warning, 1.5));
    studio->stop();

    stallSet(0, 40, false);
    studio->togglePlay();
    settle();
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    ASSERT_TRUE(tickUntil(*studio, warning, 4)) << studio->status().toStdString();
    const QRegularExpressionMatch match = warning.match(studio->status());
    EXPECT_GE(match.captured(1).toInt(), 40);
    EXPECT_LT(match.captured(2).toInt(), match.captured(1).toInt());
    studio->stop();
}

TEST_F(PluginStall, AVST3EffectThatCrashesInItsHelperIsToldAsACrashAndMarkedFailed) {
    tq::hosttest::copyTree(tq::hosttest::probeBundle(), folder + "/TqProbe.vst3");
    ASSERT_EQ(scanVST3Bundles({}, false).catalogue.size(), 2u);
    // The probe's own state, as adding it stores one.
    const std::string statePath = scratch.path() + "/probe.state";
    runAudioTool(tq::hosttest::helperPath(),
                 {"state", folder + "/TqProbe.vst3", tq::hosttest::kProbeClass, statePath}, 30);
    const std::string state = tq::hosttest::readFile(statePath);
    RackEffect probe(EffectKind::vst3);
    probe.vst3 = VST3Descriptor{folder + "/TqProbe.vst3", tq::hosttest::kProbeClass, "Probe Effect",
                                Bytes(state.begin(), state.end())};
    open(tones(1, 48000, 1));
    studio->setRack({gainSlot(0.5), probe});
    {
        tq::hosttest::EnvGuard crash("TQ_PROBE_CRASH", std::string("1"));
        studio->renderRack(false);
        settle();
    }
    EXPECT_EQ(studio->status().toStdString(), "Rack unchanged: Probe Effect crashed (signal 11).");
    const Uuid id = studio->rack()[1].id;
    ASSERT_TRUE(studio->rackPlugins().failed.count(id));
    EXPECT_EQ(studio->rackPlugins().failed.at(id), "Probe Effect crashed (signal 11).");

    // Not played live until it is turned on again; the live instance was never made.
    studio->togglePlay();
    settle();
    EXPECT_FALSE(studio->playing());
    EXPECT_EQ(studio->status().toStdString(),
              "Live rack could not start: Slot 2, Probe Effect: Probe Effect crashed (signal 11).");
    EXPECT_FALSE(studio->liveVSTs().instances().count(id));
    setSlotEnabled(1, false);
    setSlotEnabled(1, true);
    EXPECT_FALSE(studio->rackPlugins().failed.count(id));
}

} // namespace

// The child of the test above: a Preview given up at its deadline, then the end as the program's
// Quit takes it (the event loop left, the application object gone, the program's last step).
int quitAfterAbandonedPreview() {
    tq::Studio studio;
    studio.timer()->stop();
    tq::Session session;
    session.name = QStringLiteral("stall.wav");
    session.original = session.clip = tones(1, 48000, 1);
    studio.setSessions({session});
    if (!studio.choose(0, true)) return 3;
    auto unit = LV2Unit::instantiate(kStall);
    if (!unit) return 4;
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = describeRackUnit(*unit);
    unit.reset();
    studio.setRack({slot});
    pluginDeadlines().block = 0.4;
    stallSet(0, 0, true);
    studio.renderRack(false);
    if (!waitUntil([&] { return !studio.busy(); }, 5) || pluginThreadsRunning() == 0) return 5;
    std::printf("abandoned at %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count()));
    std::fflush(stdout);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}
