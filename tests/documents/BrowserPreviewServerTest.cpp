// The computer browser's preview on a JACK server of this test alone, which the test kills (as a
// crash ends it: no goodbye to its clients) and starts again under the same name. The window is
// driven with QTest on the offscreen platform; what plays is recorded by a JACK client of the test.
#include "main/devices/AudioHardware.hpp"
#include "main/documents/ComputerBrowserModel.hpp"
#include "main/documents/views/ComputerBrowser.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/Sanitized.hpp"
#include "tests/support/TestSupport.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace tq;
using testsupport::ScratchFolder;
using tq::test::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

namespace support = tq::testsupport;

const std::string previewClient = "tq-preview-" + std::to_string(getpid());

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `jackd -n NAME -d dummy`, the default server of this process while it lives; ended by the
// destructor, or by a watchdog when this process dies without it.
class KillableJack {
  public:
    explicit KillableJack(std::string name) : name_(std::move(name)), logs_("tq-preview-jackd.") {
        pid_ = support::startProcess({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p",
                                      "256", "-C", "2", "-P", "2"},
                                     logs_.path(), support::ErrorStream::merged);
        if (pid_ <= 0) throw std::runtime_error("jackd did not start");
        watchdog_ = support::startProcess({"sh", "-c",
                                           "while kill -0 " + std::to_string(getpid()) +
                                               " 2>/dev/null; do sleep 0.5; done; kill -TERM " +
                                               std::to_string(pid_)},
                                          logs_.path());
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        const bool up = waitUntil(
            [] {
                jack_client_t* probe = jack_client_open("tq-preview-probe", JackNoStartServer, nullptr);
                if (probe) jack_client_close(probe);
                return probe != nullptr;
            },
            30);
        if (!up) {
            end();
            throw std::runtime_error("jackd " + name_ + " did not answer:\n" +
                                     support::readFile(logs_.path() + "/.stdout"));
        }
    }
    ~KillableJack() { end(); }
    void kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    void end() {
        for (pid_t* pid : {&pid_, &watchdog_}) {
            if (*pid <= 0) continue;
            ::kill(*pid, SIGTERM);
            int status = 0;
            waitpid(*pid, &status, 0);
            *pid = -1;
        }
    }
    std::string name_;
    ScratchFolder logs_;
    pid_t pid_ = -1;
    pid_t watchdog_ = -1;
};

} // namespace

class BrowserPreviewServer : public StudioFixture {};

// A preview, playing or paused, whose server is killed ends within a second: its control reads
// "Preview audio" again and the browser's message says the output went, in the registry's words.
// A preview asked for while no server runs is refused with words and plays nothing; once a server
// runs under the name again, the next preview makes a new client on it and is heard, without a
// restart. Two rounds: the second kills the server that came back, under a paused preview.
TEST_F(BrowserPreviewServer, APreviewOnAKilledServerStopsSaysSoAndPlaysOnceBack) {
    const std::string name = "tq-preview-server-" + std::to_string(getpid());
    auto jack = std::make_unique<KillableJack>(name);
    PortAudioSystem::setJackClientName(previewClient);
    ScratchFolder folder("tq-preview-server.");
    const std::string file = folder.file("long.wav");
    AudioClip::fromSamples({Samples(48000 * 30, 0.2f), Samples(48000 * 30, 0.2f)}, 48000).writeWav(file, false);

    ComputerBrowser view(*studio);
    view.resize(780, 600);
    view.show();
    ComputerBrowserModel& browser = view.browser();
    browser.go(QUrl::fromLocalFile(QString::fromStdString(folder.path())));
    ASSERT_EQ(view.list()->model()->rowCount(), 1);
    QTableView& list = *view.list();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return !browser.inspecting() && browser.details(); }, 10));
    QPushButton& button = *view.previewButton();
    const std::string disconnected = AudioHardware::outputDisconnected();
    ASSERT_EQ(disconnected,
              "The output device disconnected. Choose a connected device in Audio devices & recording.");
    const double allowed = TQ_ADDRESS_SANITIZED ? 3.0 : 1.0;

    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        // The second round goes on with the preview heard on the server that came back.
        if (!browser.previewPlaying()) QTest::mouseClick(&button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return browser.previewPlaying(); }, 10)) << browser.message().toStdString();
        ASSERT_TRUE(waitUntil([&] { return browser.previewPosition() > 0.2; }, 10));
        EXPECT_EQ(button.text(), "Pause preview");
        if (paused) {
            QTest::mouseClick(&button, Qt::LeftButton);
            ASSERT_FALSE(browser.previewPlaying());
            ASSERT_GT(browser.previewDuration(), 0);
        }

        jack->kill();
        const Clock::time_point killed = Clock::now();
        ASSERT_TRUE(waitUntil([&] { return browser.previewDuration() == 0; }, 5));
        EXPECT_LT(since(killed), allowed);
        EXPECT_FALSE(browser.previewPlaying());
        EXPECT_FALSE(browser.previewURL());
        EXPECT_EQ(button.text(), "Preview audio");
        EXPECT_FALSE(view.stopButton()->isEnabled());
        EXPECT_EQ(view.messageText()->text().toStdString(), disconnected);

        // Nothing to play on: told in words, at once, and nothing sounds.
        const Clock::time_point pressed = Clock::now();
        QTest::mouseClick(&button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !browser.previewLoading(); }, 10));
        EXPECT_LT(since(pressed), 5);
        EXPECT_FALSE(browser.previewPlaying());
        EXPECT_EQ(browser.previewDuration(), 0);
        EXPECT_FALSE(browser.message().isEmpty());
        EXPECT_FALSE(browser.message().startsWith("Preview: ")) << browser.message().toStdString();
        EXPECT_EQ(button.text(), "Preview audio");

        // The server back under its name: the next preview is heard on it.
        jack = std::make_unique<KillableJack>(name);
        devicestest::JackCapture capture("tq-preview-capture-" + std::to_string(getpid()), 2, 48000 * 10);
        QTest::mouseClick(&button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return browser.previewPlaying(); }, 10)) << browser.message().toStdString();
        EXPECT_EQ(browser.message(), "Preview: long.wav");
        EXPECT_EQ(button.text(), "Pause preview");
        ASSERT_TRUE(waitUntil([&] { return capture.connectFrom(previewClient) == 2; }, 5));
        const size_t from = capture.frames();
        ASSERT_TRUE(waitUntil([&] { return capture.frames() > from + 24000; }, 10));
        const auto recorded = capture.take();
        const auto [first, last] = devicestest::audibleSpan(recorded[0], 0.05f);
        EXPECT_GT(last - first, 4800u) << "the preview on the server that came back was not heard";
    }
    browser.stopPreview();
}
