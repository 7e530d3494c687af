// A sound server that stalls, on a private JACK server whose process the test stops (SIGSTOP, as a
// wedged server looks to its clients): the launch does not wait for the device list, the devices
// window and the status row say what they wait for and then that the server does not answer, a
// playback start gives up within its deadline, the device-free modes of the program finish as
// without a server, and libjack's sockets never reach a helper.
#include "main/app/AppDelegate.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/devices/views/AudioDevicesView.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/studio/Studio.hpp"
#include "platform/devices/LoopingPlayer.hpp"
#include "platform/devices/OutputStream.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/support/DescriptorsTaken.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <thread>

using namespace tq;
using tq::test::waitUntil;
using namespace tq::devicestest;
using Clock = std::chrono::steady_clock;

namespace {

namespace support = tq::testsupport;

const std::string ourClient = "tq-stall-" + std::to_string(getpid());

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QLabel* labelSaying(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text() == text && label->isVisible()) return label;
    return nullptr;
}

QPushButton* refreshButton(QWidget& view) {
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Refresh devices") return button;
    return nullptr;
}

// Whether the program's device list has a device of the JACK server.
bool jackListed(const AudioHardware& hardware) {
    const auto devices = hardware.devices();
    return std::any_of(devices.begin(), devices.end(),
                       [](const AudioDeviceInfo& d) { return d.uid.startsWith("JACK Audio Connection Kit/"); });
}

// Whether a look of the sound system found the JACK server.
bool jackListed(const std::optional<std::vector<DeviceRecord>>& listed) {
    return listed && std::any_of(listed->begin(), listed->end(), [](const DeviceRecord& d) {
               return d.hostApi == "JACK Audio Connection Kit";
           });
}

// Play with the server stopped: the start gives up within its deadline, like any other failed
// start, and the event loop runs on.
void playGivesUp(Studio& studio) {
    const Clock::time_point pressed = Clock::now();
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !studio.busy(); }, 5));
    EXPECT_LT(since(pressed), 3);
    EXPECT_FALSE(studio.playing());
    EXPECT_TRUE(studio.status().endsWith("The sound server is not responding."))
        << studio.status().toStdString();
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; }, 1));
}

// The program's output reaches `capture` (a JACK client of the test) and half a second of a steady
// level is recorded there: playback is heard on the server.
void expectHeard(devicestest::JackCapture& capture, const std::string& what) {
    ASSERT_TRUE(waitUntil([&] { return capture.connectFrom(ourClient) == 2; }, 5));
    const size_t from = capture.frames();
    ASSERT_TRUE(waitUntil([&] { return capture.frames() > from + 24000; }, 10));
    const auto recorded = capture.take();
    const auto [first, last] = audibleSpan(recorded[0], 0.05f);
    EXPECT_GT(last - first, 4800u) << what;
}

// The direct effects' before/after preview, rendered for the document.
void renderDirectEffects(Studio& studio) {
    DirectEffectsModel& direct = DirectEffectsModel::shared();
    direct.render(studio);
    ASSERT_TRUE(waitUntil([&] { return !direct.working() && !studio.busy(); }, 30));
}

} // namespace

// `jackd -n NAME -d dummy` of this test alone, the default server of this process while it lives.
// Whatever way the test ends, the server is continued and ended: by the destructor, or by a
// watchdog process when this one dies without it (a stopped server would otherwise stay stopped,
// holding one of the machine's JACK server slots).
class StoppableJack {
  public:
    explicit StoppableJack(std::string name) : name_(std::move(name)), logs_("tq-stall-jackd.") {
        pid_ = support::startProcess({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000",
                                      "-p", "256", "-C", "2", "-P", "2"},
                                     logs_.path(), support::ErrorStream::merged);
        if (pid_ <= 0) throw std::runtime_error("jackd did not start");
        const std::string parent = std::to_string(getpid()), server = std::to_string(pid_);
        watchdog_ = support::startProcess({"sh", "-c",
                                           "while kill -0 " + parent +
                                               " 2>/dev/null; do sleep 0.5; done; kill -CONT " + server +
                                               "; kill -TERM " + server},
                                          logs_.path());
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        const bool up = waitUntil(
            [] {
                jack_client_t* probe = jack_client_open("tq-stall-probe", JackNoStartServer, nullptr);
                if (probe) jack_client_close(probe);
                return probe != nullptr;
            },
            30);
        if (!up) {
            end();
            throw std::runtime_error("jackd " + name_ + " did not answer");
        }
    }
    ~StoppableJack() { end(); }
    const std::string& name() const { return name_; }
    void stop() { ::kill(pid_, SIGSTOP); }
    // As a crash would end it: no goodbye to its clients.
    void kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    void resume() { ::kill(pid_, SIGCONT); }
    bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0 && !ended(); }
    bool ended() const {
        std::string state = support::readFile("/proc/" + std::to_string(pid_) + "/stat");
        return state.empty() || state.find(") Z") != std::string::npos;
    }
    std::string log() const { return support::readFile(logs_.path() + "/.stdout"); }

  private:
    void end() {
        for (pid_t* pid : {&pid_, &watchdog_}) {
            if (*pid <= 0) continue;
            ::kill(*pid, SIGCONT);
            ::kill(*pid, SIGTERM);
            int status = 0;
            waitpid(*pid, &status, 0);
            *pid = -1;
        }
    }
    std::string name_;
    support::ScratchFolder logs_;
    pid_t pid_ = -1;
    pid_t watchdog_ = -1;
};

// A private server of the test and the program launched on it. Each test is a process of its own:
// PortAudio's session is the process's.
class SoundServerStall : public ::testing::Test {
  protected:
    // Starts the server under `name` as the process's default; the program's JACK client is
    // ourClient.
    void startServer(const std::string& name = "tq-stall-server-" + std::to_string(getpid())) {
        jack = std::make_unique<StoppableJack>(name);
        PortAudioSystem::setJackClientName(ourClient);
    }
    // Launches the program as a user does.
    Studio& launch() {
        delegate.emplace();
        delegate->launch();
        return *delegate->studio();
    }
    // Launches it, waits until it read the device list from the server, and opens a document of
    // `seconds` of a steady level.
    void launchAndOpen(double seconds = 3) {
        Studio& studio = launch();
        ASSERT_TRUE(waitUntil(
            [] { return AudioHardware::shared().listState() == AudioHardware::ListState::ready; }, 10));
        ASSERT_NO_FATAL_FAILURE(openSteady(studio, seconds));
    }
    // A document of `seconds` of a steady level, opened and chosen.
    static void openSteady(Studio& studio, double seconds = 3) {
        Session document;
        document.name = QStringLiteral("steady.wav");
        const auto frames = size_t(48000 * seconds);
        document.original = document.clip =
            AudioClip::fromSamples({Samples(frames, 0.1f), Samples(frames, 0.1f)}, 48000);
        studio.setSessions({document});
        ASSERT_TRUE(studio.choose(0, true));
    }
    Studio& studio() { return *delegate->studio(); }

    // Declared before the program, which goes first.
    std::unique_ptr<StoppableJack> jack;
    std::optional<AppDelegate> delegate;
};

TEST_F(SoundServerStall, LaunchAndPlayDoNotWaitForAStoppedServer) {
    startServer();
    jack->stop();

    // Launch: the window is up without the device list, which is still asked for.
    const Clock::time_point launched = Clock::now();
    Studio& studio = launch();
    EXPECT_LT(since(launched), 1.5);
    ASSERT_TRUE(delegate->window() && delegate->window()->isVisible());
    AudioHardware& hardware = AudioHardware::shared();
    EXPECT_EQ(hardware.listState(), AudioHardware::ListState::waiting);
    EXPECT_EQ(studio.status(), "Waiting for the sound server…");
    AudioDevicesView view(studio, studio.recorder(), hardware);
    view.show();
    EXPECT_TRUE(labelSaying(view, "Waiting for the sound server…"));

    // The deadline of the list passes: both say the server does not answer.
    ASSERT_TRUE(
        waitUntil([&] { return hardware.listState() == AudioHardware::ListState::notResponding; }, 4));
    EXPECT_LT(since(launched), 3.5);
    EXPECT_EQ(studio.status(), "The sound server is not responding.");
    EXPECT_TRUE(labelSaying(view, "The sound server is not responding."));

    ASSERT_NO_FATAL_FAILURE(openSteady(studio));
    playGivesUp(studio);
}

// The command-line modes that play nothing never start the sound system, so a stopped server named
// as the default holds none of them up.
TEST_F(SoundServerStall, DeviceFreeModesFinishAsWithoutAServer) {
    startServer();
    jack->stop();
    support::ScratchFolder scratch("tq-stall-modes.");
    const std::string program = tq::testsupport::binDir() + "/Marrowdeck";
    const std::vector<std::vector<std::string>> modes = {
        {program, "--render-workspace-preview", scratch.file("preview.png")},
        {program, "--test-true-peak"},
        {program, "--test-loudness-presets"},
    };
    for (const auto& mode : modes) {
        const Clock::time_point started = Clock::now();
        const pid_t child = support::startProcess(mode, scratch.path(), support::ErrorStream::merged);
        ASSERT_GT(child, 0);
        int status = 0;
        bool ended = false;
        while (since(started) < 60 && !(ended = waitpid(child, &status, WNOHANG) == child))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ended) {
            ::kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        const std::string output = support::readFile(scratch.path() + "/.stdout");
        EXPECT_TRUE(ended) << mode[1] << " still ran after 60 s:\n" << output;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mode[1] << ":\n" << output;
        EXPECT_LT(since(started), 30) << mode[1];
    }
}

// libjack opens its sockets to the server inheritable; a helper started later (an encoder, the
// VST3 host) that outlives the program would keep its client registered at the server, which then
// waits on it. Whatever joining the server opened is closed on exec.
TEST_F(SoundServerStall, JackSocketsAreNotHandedToHelpers) {
    startServer();
    const auto descriptors = [] {
        std::map<int, int> flags;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            const int got = fcntl(fd, F_GETFD);
            if (got >= 0) flags[fd] = got;
        }
        return flags;
    };
    const auto before = descriptors();
    ASSERT_TRUE(jackListed(PortAudioSystem::shared().refresh()));
    int opened = 0;
    for (const auto& [fd, flags] : descriptors()) {
        if (before.count(fd)) continue;
        ++opened;
        EXPECT_TRUE(flags & FD_CLOEXEC) << "descriptor " << fd << " would reach a helper";
    }
    EXPECT_GT(opened, 0);
}

// The server answers again: "Refresh devices" lists its devices once more and playback is heard
// on it (a JACK client of this test records what the program plays).
TEST_F(SoundServerStall, RefreshAfterTheServerAnswersAgainBringsItBack) {
    startServer();
    jack->stop();
    Studio& studio = launch();
    AudioHardware& hardware = AudioHardware::shared();
    ASSERT_TRUE(
        waitUntil([&] { return hardware.listState() == AudioHardware::ListState::notResponding; }, 4));
    ASSERT_NO_FATAL_FAILURE(openSteady(studio));
    playGivesUp(studio);

    jack->resume();
    AudioDevicesView view(studio, studio.recorder(), hardware);
    view.show();
    QPushButton* refresh = refreshButton(view);
    ASSERT_TRUE(refresh);
    const auto listedAgain = [&] {
        return hardware.listState() == AudioHardware::ListState::ready && jackListed(hardware);
    };
    // The requests abandoned while the server was stopped run first; each click asks again.
    const Clock::time_point resumed = Clock::now();
    while (!listedAgain() && since(resumed) < 20) {
        refresh->click();
        waitUntil(listedAgain, 2);
    }
    ASSERT_TRUE(listedAgain()) << "no JACK device " << since(resumed) << " s after the server went on";
    EXPECT_FALSE(PortAudioSystem::shared().stranded());

    devicestest::JackCapture capture("tq-stall-capture-" + std::to_string(getpid()), 2, 48000 * 10);
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing(); }, 5)) << studio.status().toStdString();
    expectHeard(capture, "playback after the server answered again was not heard");
    if (studio.playing()) studio.togglePlay();
}

// Every kind of start on a server that stops answering after the list was read: with the list
// still fresh the stream's open is what waits, with an older one the re-read of the list. Each
// ends like any other failed start, within its deadline, with nothing left playing or busy; once
// the server answers, the requests it held finish and whatever they opened late is closed.
TEST_F(SoundServerStall, StartsThatCannotOpenInTimeEndCleanly) {
    startServer();
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    Studio& studio = this->studio();
    AudioHardware& hardware = AudioHardware::shared();
    // The direct effects' before/after audition plays the preview rendered here.
    ASSERT_NO_FATAL_FAILURE(renderDirectEffects(studio));
    DirectEffectsModel& direct = DirectEffectsModel::shared();

    std::optional<LoopingPlayer> looping;
    const std::vector<std::pair<std::string, std::function<QString()>>> starts = {
        {"playback",
         [&] {
             studio.togglePlay();
             waitUntil([&] { return !studio.busy(); }, 5);
             return studio.status();
         }},
        {"audition",
         [&] {
             studio.audition(QStringLiteral("start"));
             return studio.status();
         }},
        // Its failure says why the player did not start.
        {"direct effects' audition",
         [&] {
             direct.audition(studio, true);
             waitUntil([&] { return !direct.preparing(); }, 5);
             EXPECT_FALSE(direct.playing());
             return direct.message();
         }},
        // The loop builder's, the comparison bench's and the direct effects' player.
        {"looping player",
         [&] {
             looping.emplace(48000.0, 2u);
             try {
                 looping->attach(hardware.configureOutput(looping->source(), 48000, 2, 1, 1));
                 return QStringLiteral("started");
             } catch (const std::exception& error) {
                 return QString::fromStdString(error.what());
             }
         }},
    };
    const auto drained = [] {
        try {
            return PortAudioSystem::shared().call<int>(std::chrono::milliseconds(500), [] {
                return PortAudioSystem::shared().openStreams();
            }) == 0;
        } catch (const DeviceError&) {
            return false;
        }
    };
    for (const bool fresh : {true, false}) {
        for (const auto& [name, start] : starts) {
            SCOPED_TRACE(name + (fresh ? ", fresh list" : ", older list"));
            hardware.refresh();
            ASSERT_EQ(hardware.listState(), AudioHardware::ListState::ready);
            jack->stop();
            if (!fresh)
                std::this_thread::sleep_for(AudioHardware::kFreshList + std::chrono::milliseconds(100));
            const Clock::time_point pressed = Clock::now();
            const QString said = start();
            EXPECT_LT(since(pressed), 3);
            EXPECT_TRUE(said.endsWith("The sound server is not responding.")) << said.toStdString();
            EXPECT_FALSE(studio.busy());
            EXPECT_FALSE(studio.playing());
            looping.reset();
            jack->resume();
            EXPECT_TRUE(waitUntil(drained, 15)) << "a stream opened late stayed open";
            EXPECT_FALSE(PortAudioSystem::shared().stranded());
        }
    }
}

// A server named as the program's JACK client: the session's client takes another name, so that
// it never removes the server's socket (libjack clears a stale socket of its client's name), and
// the server stays open to other clients and to the session's next start.
TEST_F(SoundServerStall, AServerNamedAsTheClientStaysOpenToOthers) {
    startServer(ourClient);
    ASSERT_TRUE(jackListed(PortAudioSystem::shared().refresh()));
    jack_client_t* other = jack_client_open("tq-stall-other", JackNoStartServer, nullptr);
    EXPECT_TRUE(other) << "the server's socket is gone";
    if (other) jack_client_close(other);
    EXPECT_TRUE(jackListed(PortAudioSystem::shared().refresh()));
}

// The server killed under a running playback: within a second the transport stops and says the
// output went; a Play meanwhile is refused with words and returns at once; once a server runs under
// the name again, the next Play makes a new client on it and is heard, without a restart.
TEST_F(SoundServerStall, AServerKilledUnderPlaybackIsToldAndPlaysAgainOnceBack) {
    const std::string name = "tq-killed-server-" + std::to_string(getpid());
    startServer(name);
    ASSERT_NO_FATAL_FAILURE(launchAndOpen(30));
    Studio& studio = this->studio();
    AudioHardware& hardware = AudioHardware::shared();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The second round kills the server that came back, under the playback heard on it.
        if (!studio.playing()) studio.togglePlay();
        ASSERT_TRUE(waitUntil([&] { return studio.playing(); }, 5)) << studio.status().toStdString();
        ASSERT_TRUE(waitUntil([&] { return studio.playhead() > 0.2; }, 5));

        jack->kill();
        const Clock::time_point killed = Clock::now();
        ASSERT_TRUE(waitUntil([&] { return !studio.playing(); }, 5));
        EXPECT_LT(since(killed), 1.0);
        EXPECT_EQ(studio.status().toStdString(),
                  "The output device disconnected. Choose a connected device in Audio devices & recording.");

        // Nothing to play on: told at once, and the program goes on.
        const Clock::time_point pressed = Clock::now();
        studio.togglePlay();
        ASSERT_TRUE(waitUntil([&] { return !studio.busy(); }, 5));
        EXPECT_LT(since(pressed), 3);
        EXPECT_FALSE(studio.playing());
        EXPECT_TRUE(studio.status().startsWith("Playback unavailable: ") ||
                    studio.status().startsWith("Live rack could not start: "))
            << studio.status().toStdString();

        jack = std::make_unique<StoppableJack>(name);
        devicestest::JackCapture capture("tq-killed-capture-" + std::to_string(getpid()), 2, 48000 * 10);
        studio.togglePlay();
        ASSERT_TRUE(waitUntil([&] { return studio.playing(); }, 5)) << studio.status().toStdString();
        ASSERT_NO_FATAL_FAILURE(expectHeard(capture, "playback on the server that came back was not heard"));
        EXPECT_TRUE(jackListed(hardware));
    }
    studio.stop();
}

// The server killed while nothing plays: the devices window's Refresh shows the list without it,
// and once a server runs under the name again, Play finds it (listing its ports) and is heard on it.
TEST_F(SoundServerStall, RefreshFollowsAKilledServerAndItsReturn) {
    const std::string name = "tq-killed-idle-" + std::to_string(getpid());
    startServer(name);
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    Studio& studio = this->studio();
    AudioHardware& hardware = AudioHardware::shared();
    AudioDevicesView view(studio, studio.recorder(), hardware);
    view.show();
    QPushButton* refresh = refreshButton(view);
    ASSERT_TRUE(refresh);
    ASSERT_TRUE(jackListed(hardware));

    jack->kill();
    ASSERT_TRUE(waitUntil([] { return PortAudioSystem::shared().sessionLost(); }, 5));
    refresh->click();
    EXPECT_TRUE(waitUntil([&] { return !jackListed(hardware); }, 5));
    EXPECT_FALSE(PortAudioSystem::shared().stranded());

    // Play finds the server back by itself, with only a few descriptors free: a new session needs
    // no more than its own share.
    jack = std::make_unique<StoppableJack>(name);
    devicestest::JackCapture capture("tq-killed-idle-capture-" + std::to_string(getpid()), 2, 48000 * 10);
    {
        const testsupport::DescriptorsTaken taken(PortAudioSystem::kSessionDescriptors + 2);
        studio.togglePlay();
        ASSERT_TRUE(waitUntil([&] { return studio.playing() || !studio.busy(); }, 5));
    }
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();
    EXPECT_TRUE(jackListed(hardware));
    ASSERT_NO_FATAL_FAILURE(expectHeard(capture, "playback on the server found again was not heard"));
    studio.stop();
}

// An audition (here the direct effects' before/after) on a server that is killed ends as playback
// does: stopped, with the same words.
TEST_F(SoundServerStall, AnAuditionOnAKilledServerStopsAndSaysSo) {
    const std::string name = "tq-killed-audition-" + std::to_string(getpid());
    startServer(name);
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    Studio& studio = this->studio();
    ASSERT_NO_FATAL_FAILURE(renderDirectEffects(studio));
    DirectEffectsModel& direct = DirectEffectsModel::shared();
    direct.audition(studio, true);
    ASSERT_TRUE(waitUntil([&] { return !direct.preparing(); }, 5));
    ASSERT_TRUE(waitUntil([&] { return studio.auditionPlaying(); }, 5)) << direct.message().toStdString();

    jack->kill();
    const Clock::time_point killed = Clock::now();
    ASSERT_TRUE(waitUntil([&] { return !studio.auditionPlaying(); }, 5));
    EXPECT_LT(since(killed), 1.0);
    EXPECT_FALSE(direct.playing());
    EXPECT_EQ(studio.status().toStdString(),
              "The output device disconnected. Choose a connected device in Audio devices & recording.");
    jack = std::make_unique<StoppableJack>(name);
}
