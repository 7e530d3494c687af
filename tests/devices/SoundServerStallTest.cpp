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

// `jackd -n NAME -d dummy` of this test alone, the default server of this process while it lives.
// Whatever way the test ends, the server is continued and ended: by the destructor, or by a
// watchdog process when this one dies without it (a stopped server would otherwise stay stopped,
// holding one of the machine's JACK server slots).
class StoppableJack {
  public:
    explicit StoppableJack(std::string name = "tq-stall-server-" + std::to_string(getpid()))
        : name_(std::move(name)), logs_("tq-stall-jackd.") {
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

QLabel* labelSaying(QWidget& view, const QString& text) {
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text() == text && label->isVisible()) return label;
    return nullptr;
}

} // namespace

// A document with three seconds of a steady level, opened and chosen.
void openSteady(Studio& studio) {
    Session document;
    document.name = QStringLiteral("steady.wav");
    document.original = document.clip =
        AudioClip::fromSamples({Samples(48000 * 3, 0.1f), Samples(48000 * 3, 0.1f)}, 48000);
    studio.setSessions({document});
    ASSERT_TRUE(studio.choose(0, true));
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

// Each test is a process of its own: PortAudio's session is the process's.
TEST(SoundServerStall, LaunchAndPlayDoNotWaitForAStoppedServer) {
    StoppableJack jack;
    PortAudioSystem::setJackClientName(ourClient);
    jack.stop();

    // Launch: the window is up without the device list, which is still asked for.
    const Clock::time_point launched = Clock::now();
    AppDelegate delegate;
    delegate.launch();
    EXPECT_LT(since(launched), 1.5);
    ASSERT_TRUE(delegate.window() && delegate.window()->isVisible());
    Studio& studio = *delegate.studio();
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

    openSteady(studio);
    playGivesUp(studio);
}

// The command-line modes that play nothing never start the sound system, so a stopped server named
// as the default holds none of them up.
TEST(SoundServerStall, DeviceFreeModesFinishAsWithoutAServer) {
    StoppableJack jack;
    jack.stop();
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
TEST(SoundServerStall, JackSocketsAreNotHandedToHelpers) {
    StoppableJack jack;
    PortAudioSystem::setJackClientName(ourClient);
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
    const auto listed = PortAudioSystem::shared().refresh();
    ASSERT_TRUE(listed);
    ASSERT_TRUE(std::any_of(listed->begin(), listed->end(),
                            [](const DeviceRecord& d) { return d.hostApi == "JACK Audio Connection Kit"; }));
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
TEST(SoundServerStall, RefreshAfterTheServerAnswersAgainBringsItBack) {
    StoppableJack jack;
    PortAudioSystem::setJackClientName(ourClient);
    jack.stop();
    AppDelegate delegate;
    delegate.launch();
    Studio& studio = *delegate.studio();
    AudioHardware& hardware = AudioHardware::shared();
    ASSERT_TRUE(
        waitUntil([&] { return hardware.listState() == AudioHardware::ListState::notResponding; }, 4));
    openSteady(studio);
    playGivesUp(studio);

    jack.resume();
    AudioDevicesView view(studio, studio.recorder(), hardware);
    view.show();
    QPushButton* refresh = nullptr;
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Refresh devices") refresh = button;
    ASSERT_TRUE(refresh);
    const auto jackListed = [&] {
        const auto devices = hardware.devices();
        return hardware.listState() == AudioHardware::ListState::ready &&
               std::any_of(devices.begin(), devices.end(), [](const AudioDeviceInfo& d) {
                   return d.uid.startsWith("JACK Audio Connection Kit/");
               });
    };
    // The requests abandoned while the server was stopped run first; each click asks again.
    const Clock::time_point resumed = Clock::now();
    while (!jackListed() && since(resumed) < 20) {
        refresh->click();
        waitUntil(jackListed, 2);
    }
    ASSERT_TRUE(jackListed()) << "no JACK device " << since(resumed) << " s after the server went on";
    EXPECT_FALSE(PortAudioSystem::shared().stranded());

    devicestest::JackCapture capture("tq-stall-capture-" + std::to_string(getpid()), 2, 48000 * 10);
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing(); }, 5)) << studio.status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return capture.connectFrom(ourClient) == 2; }, 5));
    const size_t from = capture.frames();
    ASSERT_TRUE(waitUntil([&] { return capture.frames() > from + 24000; }, 10));
    if (studio.playing()) studio.togglePlay();
    const auto recorded = capture.take();
    const auto [first, last] = audibleSpan(recorded[0], 0.05f);
    EXPECT_GT(last - first, 4800u) << "playback after the server answered again was not heard";
}

// Every kind of start on a server that stops answering after the list was read: with the list
// still fresh the stream's open is what waits, with an older one the re-read of the list. Each
// ends like any other failed start, within its deadline, with nothing left playing or busy; once
// the server answers, the requests it held finish and whatever they opened late is closed.
TEST(SoundServerStall, StartsThatCannotOpenInTimeEndCleanly) {
    StoppableJack jack;
    PortAudioSystem::setJackClientName(ourClient);
    AppDelegate delegate;
    delegate.launch();
    Studio& studio = *delegate.studio();
    AudioHardware& hardware = AudioHardware::shared();
    ASSERT_TRUE(waitUntil([&] { return hardware.listState() == AudioHardware::ListState::ready; }, 10));
    openSteady(studio);
    // The direct effects' before/after audition plays the preview rendered here.
    DirectEffectsModel& direct = DirectEffectsModel::shared();
    direct.render(studio);
    ASSERT_TRUE(waitUntil([&] { return !direct.working() && !studio.busy(); }, 30));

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
            jack.stop();
            if (!fresh)
                std::this_thread::sleep_for(AudioHardware::kFreshList + std::chrono::milliseconds(100));
            const Clock::time_point pressed = Clock::now();
            const QString said = start();
            EXPECT_LT(since(pressed), 3);
            EXPECT_TRUE(said.endsWith("The sound server is not responding.")) << said.toStdString();
            EXPECT_FALSE(studio.busy());
            EXPECT_FALSE(studio.playing());
            looping.reset();
            jack.resume();
            EXPECT_TRUE(waitUntil(drained, 15)) << "a stream opened late stayed open";
            EXPECT_FALSE(PortAudioSystem::shared().stranded());
        }
    }
}

// A server named as the program's JACK client: the session's client takes another name, so that
// it never removes the server's socket (libjack clears a stale socket of its client's name), and
// the server stays open to other clients and to the session's next start.
TEST(SoundServerStall, AServerNamedAsTheClientStaysOpenToOthers) {
    StoppableJack jack(ourClient);
    PortAudioSystem::setJackClientName(ourClient);
    const auto jackListed = [](const std::optional<std::vector<DeviceRecord>>& listed) {
        return listed && std::any_of(listed->begin(), listed->end(), [](const DeviceRecord& d) {
                   return d.hostApi == "JACK Audio Connection Kit";
               });
    };
    ASSERT_TRUE(jackListed(PortAudioSystem::shared().refresh()));
    jack_client_t* other = jack_client_open("tq-stall-other", JackNoStartServer, nullptr);
    EXPECT_TRUE(other) << "the server's socket is gone";
    if (other) jack_client_close(other);
    EXPECT_TRUE(jackListed(PortAudioSystem::shared().refresh()));
}

// The server killed under a running playback: within a second the transport stops and says the
// output went; a Play meanwhile is refused with words and returns at once; once a server runs under
// the name again, the next Play makes a new client on it and is heard, without a restart.
TEST(SoundServerStall, AServerKilledUnderPlaybackIsToldAndPlaysAgainOnceBack) {
    const std::string name = "tq-killed-server-" + std::to_string(getpid());
    auto jack = std::make_unique<StoppableJack>(name);
    PortAudioSystem::setJackClientName(ourClient);
    AppDelegate delegate;
    delegate.launch();
    Studio& studio = *delegate.studio();
    AudioHardware& hardware = AudioHardware::shared();
    ASSERT_TRUE(waitUntil([&] { return hardware.listState() == AudioHardware::ListState::ready; }, 10));
    Session document;
    document.name = QStringLiteral("long.wav");
    document.original = document.clip =
        AudioClip::fromSamples({Samples(48000 * 30, 0.1f), Samples(48000 * 30, 0.1f)}, 48000);
    studio.setSessions({document});
    ASSERT_TRUE(studio.choose(0, true));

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
        ASSERT_TRUE(waitUntil([&] { return capture.connectFrom(ourClient) == 2; }, 5));
        const size_t from = capture.frames();
        ASSERT_TRUE(waitUntil([&] { return capture.frames() > from + 24000; }, 10));
        const auto recorded = capture.take();
        const auto [first, last] = audibleSpan(recorded[0], 0.05f);
        EXPECT_GT(last - first, 4800u) << "playback on the server that came back was not heard";
        EXPECT_TRUE(std::any_of(hardware.devices().begin(), hardware.devices().end(),
                                [](const AudioDeviceInfo& d) { return d.uid.startsWith("JACK Audio Connection Kit/"); }));
    }
    studio.stop();
}

// The server killed while nothing plays: the devices window's Refresh shows the list without it,
// and once a server runs under the name again, Play finds it (listing its ports) and is heard on it.
TEST(SoundServerStall, RefreshFollowsAKilledServerAndItsReturn) {
    const std::string name = "tq-killed-idle-" + std::to_string(getpid());
    auto jack = std::make_unique<StoppableJack>(name);
    PortAudioSystem::setJackClientName(ourClient);
    AppDelegate delegate;
    delegate.launch();
    Studio& studio = *delegate.studio();
    AudioHardware& hardware = AudioHardware::shared();
    ASSERT_TRUE(waitUntil([&] { return hardware.listState() == AudioHardware::ListState::ready; }, 10));
    openSteady(studio);
    AudioDevicesView view(studio, studio.recorder(), hardware);
    view.show();
    QPushButton* refresh = nullptr;
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Refresh devices") refresh = button;
    ASSERT_TRUE(refresh);
    const auto jackListed = [&] {
        const auto devices = hardware.devices();
        return std::any_of(devices.begin(), devices.end(), [](const AudioDeviceInfo& d) {
            return d.uid.startsWith("JACK Audio Connection Kit/");
        });
    };
    ASSERT_TRUE(jackListed());

    jack->kill();
    ASSERT_TRUE(waitUntil([] { return PortAudioSystem::shared().sessionLost(); }, 5));
    refresh->click();
    EXPECT_TRUE(waitUntil([&] { return !jackListed(); }, 5));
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
    EXPECT_TRUE(jackListed());
    ASSERT_TRUE(waitUntil([&] { return capture.connectFrom(ourClient) == 2; }, 5));
    const size_t from = capture.frames();
    ASSERT_TRUE(waitUntil([&] { return capture.frames() > from + 24000; }, 10));
    studio.stop();
    const auto recorded = capture.take();
    const auto [first, last] = audibleSpan(recorded[0], 0.05f);
    EXPECT_GT(last - first, 4800u);
}

// An audition (here the direct effects' before/after) on a server that is killed ends as playback
// does: stopped, with the same words.
TEST(SoundServerStall, AnAuditionOnAKilledServerStopsAndSaysSo) {
    const std::string name = "tq-killed-audition-" + std::to_string(getpid());
    auto jack = std::make_unique<StoppableJack>(name);
    PortAudioSystem::setJackClientName(ourClient);
    AppDelegate delegate;
    delegate.launch();
    Studio& studio = *delegate.studio();
    ASSERT_TRUE(waitUntil(
        [&] { return AudioHardware::shared().listState() == AudioHardware::ListState::ready; }, 10));
    openSteady(studio);
    DirectEffectsModel& direct = DirectEffectsModel::shared();
    direct.render(studio);
    ASSERT_TRUE(waitUntil([&] { return !direct.working() && !studio.busy(); }, 30));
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
