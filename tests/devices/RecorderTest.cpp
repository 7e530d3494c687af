// The recorder on private JACK servers: channel modes with a tone per input, the save and its
// messages, refusals, a stalled, killed or stopped input, and the stall edges on an injected clock.
#include "main/audio/clip/AudioClip.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/workspace/Dialogs.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/RecordingTestSupport.hpp"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tq {
namespace {

using namespace std::chrono_literals;
using recordingtest::PrivateJack;
using recordingtest::ToneFeeder;
using recordingtest::waitUntil;

const std::string ourClient = "tq-recorder-" + std::to_string(getpid());

class Recorder : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(ourClient); }

    // PortAudio must leave a private server while it still runs (it aborts when it closes a client
    // whose server is gone): back to the session's server before this test's one stops.
    void TearDown() override {
        recorder.reset();
        hardware.reset();
        if (sessionServer)
            setenv("JACK_DEFAULT_SERVER", sessionServer->c_str(), 1);
        else
            unsetenv("JACK_DEFAULT_SERVER");
        PortAudioSystem::shared().refresh();
    }

    void startServer(int captures) {
        jack = std::make_unique<PrivateJack>(captures);
        settings = std::make_unique<QSettings>(QString::fromStdString(folder.path() + "/settings.ini"),
                                               QSettings::IniFormat);
        hardware = std::make_unique<AudioHardware>(settings.get());
        RecorderHost host;
        host.busy = [this] { return busy; };
        host.setBusy = [this](bool value) { busy = value; };
        host.stopPlayback = [this] { ++playbackStops; };
        host.open = [this](const QString& path) { opened.push_back(path); };
        host.tell = [this](const QString& message) { told.push_back(message); };
        recorder = std::make_unique<AudioRecorder>(std::move(host), *hardware, *settings);
    }

    // Records until `seconds` of audio (with the tones connected) are in the take.
    void recordFor(double seconds, int tones) {
        recorder->start();
        ASSERT_TRUE(recorder->recording()) << recorder->message().toStdString();
        ToneFeeder feeder(tones);
        ASSERT_EQ(feeder.connectTo(ourClient), std::min(tones, hardware->selected(true).inputs));
        const auto frames = [this] { return recorder->sink() ? recorder->sink()->state().frames : 0; };
        const std::int64_t connected = frames();
        ASSERT_TRUE(waitUntil([&] { return frames() > connected + std::int64_t(seconds * 48000); }, 60));
    }

    // Each channel's largest sample.
    static std::vector<float> peaks(const QString& file) {
        const AudioClip clip = AudioClip::read(file.toStdString());
        std::vector<float> out;
        for (const auto& channel : clip.channels) {
            float peak = 0;
            for (float s : *channel)
                peak = std::max(peak, std::fabs(s));
            out.push_back(peak);
        }
        return out;
    }

    static QString firstLine(const QString& text) { return text.section(u'\n', 0, 0); }

    const std::optional<std::string> sessionServer =
        getenv("JACK_DEFAULT_SERVER") ? std::optional<std::string>(getenv("JACK_DEFAULT_SERVER"))
                                      : std::nullopt;
    testsupport::ScratchFolder folder{"tq-recorder."};
    std::unique_ptr<PrivateJack> jack;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AudioHardware> hardware;
    std::unique_ptr<AudioRecorder> recorder;
    ScriptedDialogs dialogs;
    DialogsScope scope{dialogs};
    bool busy = false;
    int playbackStops = 0;
    std::vector<QString> opened;
    std::vector<QString> told;
};

TEST_F(Recorder, ModesMapTheirInputsAndSaveWhereChosen) {
    startServer(4);
    struct Case {
        int mode;
        int first;
        std::vector<int> inputs;
    };
    for (const Case& c : {Case{1, 2, {2}}, Case{2, 1, {1, 2}}, Case{0, 3, {0, 1, 2, 3}}}) {
        const QString target =
            QString::fromStdString(folder.path()) + QStringLiteral("/mode-%1.wav").arg(c.mode);
        dialogs.saveAnswers.push_back(target);
        recorder->setChannelMode(c.mode);
        recorder->setFirstChannel(c.first);
        recordFor(0.5, 4);
        EXPECT_TRUE(busy);
        EXPECT_TRUE(hardware->captureActive());
        EXPECT_EQ(recorder->recordingFormat(),
                  QStringLiteral("system · 48000 Hz · 32-bit float · %1 ch").arg(c.inputs.size()));
        recorder->stop();
        EXPECT_FALSE(busy);
        EXPECT_FALSE(hardware->captureActive());
        EXPECT_EQ(recorder->message(), QStringLiteral("Recording saved and opened in a new tab.\n") + target);
        ASSERT_EQ(opened.back(), target);
        const std::vector<float> levels = peaks(target);
        ASSERT_EQ(levels.size(), c.inputs.size());
        for (size_t i = 0; i < levels.size(); ++i)
            EXPECT_NEAR(levels[i], ToneFeeder::amplitude(c.inputs[i]), 0.005) << "mode " << c.mode;
    }
    EXPECT_EQ(dialogs.panels.back().title, QStringLiteral("Save recorded WAV"));
    EXPECT_EQ(dialogs.panels.back().prompt, QStringLiteral("Save recording"));
    EXPECT_TRUE(dialogs.panels.back().newFolders);
    EXPECT_EQ(dialogs.panels.back().directory, QString::fromStdString(folder.path()));
    // The takes left the recovery folder once copied.
    EXPECT_TRUE(QDir(AudioRecorder::recoveryFolder()).entryList(QDir::Files).isEmpty());

    recorder->setChannelMode(2);
    recorder->setFirstChannel(3);
    recorder->start();
    EXPECT_EQ(recorder->message(), QStringLiteral("Choose input channels available on this soundcard."));
    EXPECT_FALSE(recorder->recording() || recorder->pending() || busy || hardware->captureActive());
}

TEST_F(Recorder, AllInputsTakeAtMostSixteen) {
    startServer(24);
    const QString target = QString::fromStdString(folder.path()) + QStringLiteral("/all.wav");
    dialogs.saveAnswers.push_back(target);
    recorder->setChannelMode(0);
    recordFor(0.3, 24);
    recorder->stop();
    const std::vector<float> levels = peaks(target);
    ASSERT_EQ(levels.size(), 16u);
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i], ToneFeeder::amplitude(int(i)), 0.005);
}

TEST_F(Recorder, SaveOutcomesKeepTheStopReason) {
    startServer(2);
    const QString reason = QStringLiteral("Recording reached the 10-minute / 256 MB take limit.");

    // Into the recovery folder under the proposed name: nothing copied, the folder remembered.
    recordFor(0.2, 2);
    const QString take = QString::fromStdString(recorder->sink()->url.string());
    dialogs.saveAnswers.push_back(QFileInfo(take).absolutePath() + QStringLiteral("/./") +
                                  QFileInfo(take).fileName());
    recorder->stop();
    EXPECT_EQ(dialogs.panels.back().suggestedName, QFileInfo(take).fileName());
    EXPECT_TRUE(QFileInfo::exists(take));
    EXPECT_EQ(opened.back(), QFileInfo(take).absoluteFilePath());
    EXPECT_EQ(QUrl(settings->value(kRecordingFolderKey).toString()).toLocalFile(),
              AudioRecorder::recoveryFolder());

    // Below a regular file nothing can be written: the take stays and opens from the recovery folder.
    testsupport::writeFile(folder.path() + "/plain", "x");
    recordFor(0.2, 2);
    const QString second = QString::fromStdString(recorder->sink()->url.string());
    dialogs.saveAnswers.push_back(QString::fromStdString(folder.path()) + QStringLiteral("/plain/take.wav"));
    recorder->stop(reason);
    EXPECT_EQ(firstLine(recorder->message()), reason);
    EXPECT_TRUE(recorder->message().section(u'\n', 1).startsWith(
        QStringLiteral("Could not save at that location: ")));
    EXPECT_TRUE(recorder->message().endsWith(QStringLiteral(". Your take is safely kept at:\n") + second));
    EXPECT_EQ(opened.back(), second);
    EXPECT_TRUE(QFileInfo::exists(second));
    // Told beside the tool too: the host's status line and an alert name the kept copy.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The recording could not be saved: "))) << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral(". Your take is safely kept at ") + second));
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_TRUE(dialogs.alerts[0].informative.endsWith(second));

    // Cancelled.
    recordFor(0.2, 2);
    const QString third = QString::fromStdString(recorder->sink()->url.string());
    dialogs.saveAnswers.push_back(std::nullopt);
    recorder->stop(reason);
    EXPECT_EQ(recorder->message(),
              reason + QStringLiteral("\nSave cancelled. Your take is safely kept and opened from:\n") +
                  third);
    EXPECT_EQ(opened.back(), third);

    // Saved with a reason: the reason heads the path.
    const QString target = QString::fromStdString(folder.path()) + QStringLiteral("/kept.wav");
    recordFor(0.2, 2);
    dialogs.saveAnswers.push_back(target);
    recorder->stop(reason);
    EXPECT_EQ(recorder->message(), reason + u'\n' + target);
    EXPECT_EQ(QUrl(settings->value(kRecordingFolderKey).toString()).toLocalFile(),
              QString::fromStdString(folder.path()));
}

// A long take saved to another file system is copied off the main thread, busy meanwhile; the copy
// is whole and the take leaves the recovery folder.
TEST_F(Recorder, ATakeSavedToAnotherFileSystemIsCopiedInTheBackground) {
    struct stat scratch {
    }, memory{};
    if (::stat(folder.path().c_str(), &scratch) != 0 || ::stat("/dev/shm", &memory) != 0 ||
        scratch.st_dev == memory.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char pattern[] = "/dev/shm/tq-recorder.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string elsewhere = pattern;
    const std::shared_ptr<void> removed(nullptr, [&](void*) { std::filesystem::remove_all(elsewhere); });
    startServer(2);
    recordFor(0.3, 2);
    const QString take = QString::fromStdString(recorder->sink()->url.string());
    const QString target = QString::fromStdString(elsewhere + "/copied.wav");
    dialogs.saveAnswers.push_back(target);
    recorder->stop();
    EXPECT_TRUE(busy);
    EXPECT_EQ(recorder->message(), QStringLiteral("Saving the recording…"));
    EXPECT_TRUE(opened.empty());
    for (int i = 0; i < 3000 && busy; ++i)
        QTest::qWait(10);
    ASSERT_FALSE(busy);
    EXPECT_EQ(recorder->message(), QStringLiteral("Recording saved and opened in a new tab.\n") + target);
    ASSERT_EQ(opened, std::vector<QString>{target});
    EXPECT_FALSE(QFileInfo::exists(take));
    const AudioClip copied = AudioClip::read(target.toStdString());
    EXPECT_GE(copied.duration(), 0.2);
    for (float level : peaks(target))
        EXPECT_GT(level, 0.01f);
    EXPECT_EQ(std::filesystem::directory_iterator(elsewhere)->path().filename(), "copied.wav");
}

TEST_F(Recorder, RefusalsWhileBusyOrRecording) {
    startServer(2);
    busy = true;
    recorder->start();
    EXPECT_EQ(recorder->message(), AudioRecorder::initialMessage());
    EXPECT_FALSE(recorder->recording() || recorder->pending());
    busy = false;

    recordFor(0.1, 2);
    EXPECT_EQ(playbackStops, 1);
    const QString message = recorder->message();
    const RecordingSink* sink = recorder->sink();
    recorder->start();
    EXPECT_EQ(recorder->message(), message);
    EXPECT_EQ(recorder->sink(), sink);
    EXPECT_EQ(playbackStops, 1);
    try {
        hardware->playbackDevice();
        ADD_FAILURE() << "playback allowed during a take";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Stop recording before starting playback.");
    }
    dialogs.saveAnswers.push_back(std::nullopt);
    recorder->stop();
}

TEST_F(Recorder, StalledInputEndsTheTakeAndOffersTheAudio) {
    startServer(2);
    recordFor(0.2, 2);
    const QString take = QString::fromStdString(recorder->sink()->url.string());
    jack->suspend();
    std::thread resumer([this] {
        std::this_thread::sleep_for(4s);
        jack->resume();
    });
    const bool ended = waitUntil([this] { return !recorder->recording(); }, 30);
    resumer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(
        recorder->message(),
        QStringLiteral("Input stopped delivering audio. Check your device connection; captured audio was "
                       "kept.\nSave cancelled. Your take is safely kept and opened from:\n") +
            take);
    EXPECT_EQ(dialogs.panels.size(), 1u);
    EXPECT_GT(AudioClip::read(take.toStdString()).frames(), 9600);
}

TEST_F(Recorder, StallEdgesOnAnInjectedClock) {
    startServer(2);
    recordFor(0.1, 2);
    recorder->timer()->stop();
    jack->suspend();
    // What the ring still held reaches the sink; then nothing more arrives.
    std::int64_t frames = -1;
    while (recorder->sink()->state().frames != frames) {
        frames = recorder->sink()->state().frames;
        std::this_thread::sleep_for(100ms);
    }
    auto now = std::chrono::steady_clock::now();
    recorder->setClock([&now] { return now; });
    recorder->tick();
    now += 2900ms;
    recorder->tick();
    EXPECT_TRUE(recorder->recording());
    now += 200ms;
    dialogs.saveAnswers.push_back(std::nullopt);
    // Closing the stream waits for the server: it resumes a moment after the tick has decided.
    std::thread resumer([this] {
        std::this_thread::sleep_for(1s);
        jack->resume();
    });
    recorder->tick();
    resumer.join();
    EXPECT_FALSE(recorder->recording());
    EXPECT_TRUE(firstLine(recorder->message()).startsWith(QStringLiteral("Input stopped delivering audio.")));
}

// The server killed under a take: the take ends as for a device change and is offered for saving;
// the stream on the dead server is closed without waiting for it (see JackSessionHooks).
TEST_F(Recorder, KilledServerIsADeviceChange) {
    startServer(2);
    recordFor(0.2, 2);
    dialogs.saveAnswers.push_back(std::nullopt);
    jack->stopNow();
    ASSERT_TRUE(waitUntil([this] { return !recorder->recording(); }, 30));
    EXPECT_EQ(firstLine(recorder->message()),
              QStringLiteral("Recording stopped because the input device or format changed."));
    EXPECT_EQ(opened.size(), 1u);
}

// The server gone under a take (stopped: a killed one would keep its slot among the machine's JACK
// servers, the next one here being another): the take ends and is offered; with a server running
// again the next take records on it, without a restart.
TEST_F(Recorder, AfterTheServerWentTheNextTakeRecordsOnANewOne) {
    startServer(2);
    recordFor(0.2, 2);
    dialogs.saveAnswers.push_back(std::nullopt);
    jack->stopNow();
    ASSERT_TRUE(waitUntil([this] { return !recorder->recording(); }, 30));
    EXPECT_EQ(opened.size(), 1u);

    startServer(2);
    recordFor(0.3, 2);
    const QString take = QString::fromStdString(recorder->sink()->url.string());
    dialogs.saveAnswers.push_back(std::nullopt);
    recorder->stop();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), take);
    // A mono take (the recorder's first mode) of the first input's tone.
    const std::vector<float> levels = peaks(take);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_NEAR(levels[0], ToneFeeder::amplitude(0), 0.01);
}

TEST_F(Recorder, TwoStopsOfTheStreamAreSurvivedAndTheThirdEndsTheTake) {
    startServer(2);
    recordFor(0.1, 2);
    for (int stop = 0; stop < 2; ++stop) {
        const std::int64_t frames = recorder->sink()->state().frames;
        recorder->inputStream()->pause();
        // Audio grows again only on a restarted stream.
        ASSERT_TRUE(waitUntil([&] { return recorder->sink()->state().frames > frames + 4800; }, 30));
        EXPECT_TRUE(recorder->recording());
    }
    dialogs.saveAnswers.push_back(std::nullopt);
    recorder->inputStream()->pause();
    ASSERT_TRUE(waitUntil([this] { return !recorder->recording(); }, 10));
    EXPECT_EQ(firstLine(recorder->message()),
              QStringLiteral("The audio device repeatedly stopped recording."));
}

} // namespace
} // namespace tq
