// A sound server that stalls, on a private JACK server whose process the test stops (SIGSTOP, as a
// wedged server looks to its clients): the launch does not wait for the device list, the devices
// window and the status row say what they wait for and then that the server does not answer, a
// playback start gives up within its deadline, the device-free modes of the program finish as
// without a server; once the server is continued, "Refresh devices" lists it and playback is heard.
#include "main/app/AppDelegate.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/devices/views/AudioDevicesView.hpp"
#include "main/studio/Studio.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/support/TestSupport.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>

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
    StoppableJack() : logs_("tq-stall-jackd.") {
        name_ = "tq-stall-" + std::to_string(getpid());
        pid_ = support::startProcess({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p",
                                      "256", "-C", "2", "-P", "2"},
                                     logs_.path(), support::ErrorStream::merged);
        if (pid_ <= 0) throw std::runtime_error("jackd did not start");
        const std::string parent = std::to_string(getpid()), server = std::to_string(pid_);
        watchdog_ = support::startProcess(
            {"sh", "-c",
             "while kill -0 " + parent + " 2>/dev/null; do sleep 0.5; done; kill -CONT " + server +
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
    void resume() { ::kill(pid_, SIGCONT); }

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

// The whole story of one stall in one process: PortAudio's session is the process's, so a second
// test would find it in whatever state the first left it.
TEST(SoundServerStall, TheEditorGivesUpOnAStalledServerAndComesBackWithIt) {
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
    ASSERT_TRUE(waitUntil([&] { return hardware.listState() == AudioHardware::ListState::notResponding; }, 4));
    EXPECT_LT(since(launched), 3.5);
    EXPECT_EQ(studio.status(), "The sound server is not responding.");
    EXPECT_TRUE(labelSaying(view, "The sound server is not responding."));

    // Play gives up within its deadline, like any other failed start.
    Session document;
    document.name = QStringLiteral("steady.wav");
    document.original = document.clip =
        AudioClip::fromSamples({Samples(48000 * 3, 0.1f), Samples(48000 * 3, 0.1f)}, 48000);
    studio.setSessions({document});
    ASSERT_TRUE(studio.choose(0, true));
    const Clock::time_point pressed = Clock::now();
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !studio.busy(); }, 5));
    EXPECT_LT(since(pressed), 3);
    EXPECT_FALSE(studio.playing());
    EXPECT_EQ(studio.status(), "Playback unavailable: The sound server is not responding.");
    // The event loop runs on meanwhile.
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; }, 1));

    // Continued, the server is listed again at the next "Refresh devices", and playback is heard.
    jack.resume();
    QPushButton* refresh = nullptr;
    for (QPushButton* button : view.findChildren<QPushButton*>())
        if (button->text() == "Refresh devices") refresh = button;
    ASSERT_TRUE(refresh);
    refresh->click();
    const auto jackListed = [&] {
        for (const AudioDeviceInfo& device : hardware.devices())
            if (device.uid == "JACK Audio Connection Kit/system") return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(jackListed, 30)) << studio.status().toStdString();
    EXPECT_EQ(hardware.listState(), AudioHardware::ListState::ready);
    EXPECT_FALSE(labelSaying(view, "The sound server is not responding."));

    JackCapture capture("tq-stall-ear", 2, 48000 * 4);
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing() || !studio.busy(); }, 10));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();
    ASSERT_EQ(capture.connectFrom(ourClient), 2);
    ASSERT_TRUE(waitUntil([&] { return capture.frames() >= 48000; }, 10));
    const auto heard = capture.take();
    studio.stop();
    const auto [first, last] = audibleSpan(heard[0], 0.05f);
    EXPECT_GT(last - first, 4800u);
}

// The command-line modes that play nothing never start the sound system, so a stopped server named
// as the default holds none of them up.
TEST(SoundServerStall, DeviceFreeModesFinishAsWithoutAServer) {
    StoppableJack jack;
    jack.stop();
    support::ScratchFolder scratch("tq-stall-modes.");
    const std::string program = std::string(TQ_BIN_DIR) + "/Marrowdeck";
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
