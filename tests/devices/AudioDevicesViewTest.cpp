// The devices tool: its picker, rate, channel and level values as tables, and the window itself
// on the JACK server of the test run (a device change under playback, a new input's channels, the
// locks of a take), with both layouts rendered into review/.
#include "main/devices/views/AudioDevicesView.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/devices/views/AudioDevicesText.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tq;
using tq::test::waitUntil;
using namespace tq::AudioDevicesText;

namespace {

std::vector<QString> titles(const auto& entries) {
    std::vector<QString> out;
    for (const auto& entry : entries)
        out.push_back(entry.title);
    return out;
}

} // namespace

TEST(AudioDevicesText, PickerEntries) {
    const std::vector<AudioDeviceInfo> devices = {
        {1, "JACK/mic", "mic", 2, 0, 48000},
        {2, "JACK/out", "out", 0, 2, 44100},
        {3, "JACK/odd", "odd", 8, 8, 0},
    };
    struct Case {
        std::vector<AudioDeviceInfo> devices;
        QString stored;
        bool input;
        std::vector<DeviceEntry> expected;
    };
    const std::vector<Case> cases = {
        {{}, "", false, {{"System default output", ""}}},
        {{}, "JACK/gone", true, {{"System default input", ""}, {"Disconnected device", "JACK/gone"}}},
        {devices,
         "",
         false,
         {{"System default output", ""},
          {"out · 2 ch · 44100 Hz", "JACK/out"},
          {"odd · 8 ch · rate unavailable", "JACK/odd"}}},
        // A device listed without channels in this direction counts as disconnected.
        {devices,
         "JACK/mic",
         false,
         {{"System default output", ""},
          {"Disconnected device", "JACK/mic"},
          {"out · 2 ch · 44100 Hz", "JACK/out"},
          {"odd · 8 ch · rate unavailable", "JACK/odd"}}},
        {devices,
         "JACK/mic",
         true,
         {{"System default input", ""},
          {"mic · 2 ch · 48000 Hz", "JACK/mic"},
          {"odd · 8 ch · rate unavailable", "JACK/odd"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceEntries(c.devices, c.stored, c.input), c.expected) << c.stored.toStdString();
}

TEST(AudioDevicesText, RateText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double rate : {0.0, -48000.0, nan, inf, 768001.0, 1e9})
        EXPECT_EQ(rateText(rate), "rate unavailable") << rate;
    EXPECT_EQ(rateText(768000), "768000 Hz");
    EXPECT_EQ(rateText(44100), "44100 Hz");
    EXPECT_EQ(rateText(1), "1 Hz");
}

TEST(AudioDevicesText, FirstChannelEntries) {
    EXPECT_EQ(titles(firstChannelEntries(2, 2, false)), std::vector<QString>{"Inputs 1–2"});
    EXPECT_EQ(titles(firstChannelEntries(2, 2, true)), std::vector<QString>{"1–2"});
    std::vector<QString> mono, pairs, compactPairs;
    for (int k = 1; k <= 8; ++k)
        mono.push_back("Input " + QString::number(k));
    for (int k = 1; k <= 7; ++k) {
        pairs.push_back("Inputs " + QString::number(k) + "–" + QString::number(k + 1));
        compactPairs.push_back(QString::number(k) + "–" + QString::number(k + 1));
    }
    EXPECT_EQ(titles(firstChannelEntries(8, 1, false)), mono);
    EXPECT_EQ(titles(firstChannelEntries(8, 2, false)), pairs);
    EXPECT_EQ(titles(firstChannelEntries(8, 2, true)), compactPairs);
    const auto tags = firstChannelEntries(8, 2, false);
    EXPECT_EQ(tags.front().channel, 0);
    EXPECT_EQ(tags.back().channel, 6);
    // Too few inputs, or none resolved, still offer the first entry.
    EXPECT_EQ(titles(firstChannelEntries(1, 2, false)), std::vector<QString>{"Inputs 1–2"});
    EXPECT_EQ(titles(firstChannelEntries(0, 1, true)), std::vector<QString>{"1"});
    // All inputs: up to 16 in one take, so 20 inputs leave five starting points.
    EXPECT_EQ(channelCount(0, 20), 16);
    EXPECT_EQ(firstChannelEntries(20, 0, false).size(), 5u);
}

TEST(AudioDevicesText, Level) {
    EXPECT_DOUBLE_EQ(levelFraction(-120), 0);
    EXPECT_NEAR(levelFraction(-6), 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(levelFraction(1.5), 1);
    EXPECT_DOUBLE_EQ(levelFraction(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(levelColour(true), systemColor(SystemColor::red));
    EXPECT_EQ(levelColour(false), accent());
}

class AudioDevicesWindow : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        DialogsScope* scope = new DialogsScope(dialogs);
        scopes.reset(scope);
        hardware().setOutputUID({});
        hardware().setInputUID({});
        hardware().refresh();
        if (hardware().devices().empty()) GTEST_SKIP() << "no audio device (is the JACK server running?)";
        view = std::make_unique<AudioDevicesView>(*studio, studio->recorder(), hardware());
    }
    void TearDown() override {
        view.reset();
        StudioFixture::TearDown();
        scopes.reset();
    }
    static AudioHardware& hardware() { return AudioHardware::shared(); }
    // The stored choice, read back from the settings file.
    static QString stored(const char* key) {
        applicationSettings().sync();
        return QSettings(applicationSettings().fileName(), QSettings::IniFormat).value(key).toString();
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<DialogsScope> scopes;
    std::unique_ptr<AudioDevicesView> view;
};

TEST_F(AudioDevicesWindow, ChoosingAnOutputStopsPlaybackAndAuditionsAndStoresIt) {
    view->resize(660, 570);
    view->show();
    QComboBox* picker = view->devicePicker(false);
    ASSERT_GE(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "System default output");
    const QString uid = picker->itemData(picker->count() - 1).toString();

    open(AudioClip::fromSamples({Samples(48000 * 5, 0.1f), Samples(48000 * 5, 0.1f)}, 48000));
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();

    QSignalSpy auditions(&hardware(), &AudioHardware::stopAuditions);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_End);
    EXPECT_FALSE(studio->playing());
    EXPECT_EQ(auditions.count(), 1);
    EXPECT_EQ(hardware().outputUID(), uid);
    EXPECT_EQ(stored(kOutputDeviceKey), uid);
    EXPECT_EQ(picker->currentText(), picker->itemText(picker->count() - 1));

    // Back to the system default: the empty UID is stored.
    QTest::keyClick(picker, Qt::Key_Home);
    EXPECT_EQ(hardware().outputUID(), "");
    EXPECT_EQ(stored(kOutputDeviceKey), "");
}

TEST_F(AudioDevicesWindow, UnpluggedOutputStaysSelectedAsDisconnected) {
    hardware().setOutputUID("JACK/unplugged interface");
    view->show();
    QComboBox* picker = view->devicePicker(false);
    EXPECT_EQ(picker->currentText(), "Disconnected device");
    EXPECT_EQ(picker->currentData().toString(), "JACK/unplugged interface");
    EXPECT_EQ(picker->itemText(0), "System default output");
    QLabel* warning = nullptr;
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->text().startsWith("No available output")) warning = label;
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->isVisible());
}

TEST_F(AudioDevicesWindow, NewInputResetsToMonoOnTheFirstInput) {
    view->show();
    QComboBox* picker = view->devicePicker(true);
    ASSERT_GE(picker->count(), 2);
    AudioRecorder& recorder = studio->recorder();
    recorder.setChannelMode(2);
    recorder.setFirstChannel(1);
    EXPECT_EQ(view->modePicker()->currentText(), "Stereo");
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_End);
    EXPECT_EQ(recorder.channelMode(), 1);
    EXPECT_EQ(recorder.firstChannel(), 0);
    EXPECT_EQ(view->modePicker()->currentText(), "Mono");
    EXPECT_EQ(stored(kInputDeviceKey), picker->itemData(picker->count() - 1).toString());
    // The channel picker offers one entry per input of the chosen device.
    const int inputs = view->inputChannels();
    ASSERT_GT(inputs, 0);
    EXPECT_EQ(view->firstChannelPicker()->count(), inputs);
    auto* modes = qobject_cast<QStandardItemModel*>(view->modePicker()->model());
    EXPECT_EQ(modes->item(1)->isEnabled(), inputs >= 2);
    // All inputs hides the first-channel picker.
    view->modePicker()->setFocus();
    QTest::keyClick(view->modePicker(), Qt::Key_End);
    EXPECT_EQ(recorder.channelMode(), 0);
    EXPECT_FALSE(view->firstChannelPicker()->isVisible());
}

TEST_F(AudioDevicesWindow, DeviceGroupsLockWhileBusyOrRecording) {
    view->show();
    EXPECT_TRUE(view->outputGroup()->isEnabled());
    studio->setBusy(true);
    EXPECT_FALSE(view->outputGroup()->isEnabled());
    EXPECT_FALSE(view->inputGroup()->isEnabled());
    EXPECT_FALSE(view->recordButton()->isEnabled());
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    studio->setBusy(false);
    EXPECT_TRUE(view->recordButton()->isEnabled());
    EXPECT_FALSE(view->stopButton()->isEnabled());

    AudioRecorder& recorder = studio->recorder();
    QString pendingText;
    bool recordWhilePending = true;
    QObject::connect(&recorder, &AudioRecorder::pendingChanged, [&] {
        if (!recorder.pending()) return;
        pendingText = view->stopButton()->text();
        recordWhilePending = view->recordButton()->isEnabled();
    });
    QTest::mouseClick(view->recordButton(), Qt::LeftButton);
    EXPECT_EQ(pendingText, "Cancel");
    EXPECT_FALSE(recordWhilePending);
    ASSERT_TRUE(recorder.recording()) << recorder.message().toStdString();
    EXPECT_EQ(view->stopButton()->text(), "Stop & save…");
    EXPECT_TRUE(view->stopButton()->isEnabled());
    EXPECT_FALSE(view->outputGroup()->isEnabled());
    EXPECT_FALSE(view->inputGroup()->isEnabled());
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return recorder.elapsed() > 0; }));
    pictures::grab(*view, panel(), "devices-full-recording");
    QTest::mouseClick(view->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(recorder.recording());
    EXPECT_TRUE(waitUntil([&] { return view->outputGroup()->isEnabled(); })) << studio->busy();
}

TEST_F(AudioDevicesWindow, BothLayouts) {
    view->resize(660, 570);
    view->show();
    EXPECT_FALSE(view->compact());
    const QImage full = pictures::grab(*view, panel(), "devices-full");
    // The panel colour behind the controls, the level track under the peak row.
    EXPECT_TRUE(pictures::near(full.pixelColor(4, full.height() - 4), panel()));

    AudioDevicesView compact(*studio, studio->recorder(), hardware());
    setCompactTool(&compact, true);
    compact.show();
    compact.resize(900, 190);
    QTest::qWait(20); // the layouts settle after the texts are set
    EXPECT_TRUE(compact.compact());
    EXPECT_EQ(compact.modePicker()->itemText(2), "All (max 16)");
    EXPECT_TRUE(compact.peakLabel()->text().startsWith("Input "));
    pictures::grab(compact, panel(), "devices-compact");
    // Every column fits: the transport column's level bar lies inside the view.
    const QRect bar(compact.levelBar()->mapTo(&compact, QPoint(0, 0)), compact.levelBar()->size());
    EXPECT_TRUE(compact.rect().contains(bar)) << bar.x() << "," << bar.y();
}

// Both tools go through the one show rule: to the dock when it takes docked titles, else into the
// one window kept per title, at the tool's own size.
TEST_F(AudioDevicesWindow, StudioShowsBothToolsThroughTheToolWindows) {
    ToolWindows& tools = ToolWindows::shared();
    std::vector<std::tuple<QString, int, int>> docked;
    tools.presentDocked = [&](const QString& title, QWidget* content, int width, int height) {
        docked.emplace_back(title, width, height);
        delete content;
        return true;
    };
    studio->showAudioDevices();
    studio->showComputerBrowser();
    EXPECT_EQ(docked, (std::vector<std::tuple<QString, int, int>>{{"Audio devices & recording", 660, 570},
                                                                  {"Browse computer", 780, 600}}));
    EXPECT_FALSE(tools.window("Audio devices & recording"));

    tools.presentDocked = nullptr;
    studio->showAudioDevices();
    QWidget* window = tools.window("Audio devices & recording");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · Audio devices & recording");
    EXPECT_TRUE(window->findChild<AudioDevicesView*>());
    studio->showAudioDevices(); // the same window again
    EXPECT_EQ(tools.window("Audio devices & recording"), window);
    window->close();
}

// A take that cannot be saved where the user asked is told where the user looks, though the take
// opens as a tab meanwhile: the status line keeps the cause and the recovery copy after the tab's
// own word, and an alert names them too.
TEST_F(AudioDevicesWindow, AFailedTakeSaveIsToldInTheStatusLineAndAnAlert) {
    view->resize(660, 570);
    view->show();
    if (view->recordButton()->isEnabled() == false) GTEST_SKIP() << "no input on this server";
    testsupport::ScratchFolder folder("tq-take-save.");
    testsupport::writeFile(folder.file("plain"), "x");
    dialogs.saveAnswers.push_back(QString::fromStdString(folder.file("plain/take.wav")));
    dialogs.alertAnswers.push_back(0);
    QTest::mouseClick(view->recordButton(), Qt::LeftButton);
    AudioRecorder& recorder = studio->recorder();
    ASSERT_TRUE(waitUntil([&] { return recorder.recording(); })) << recorder.message().toStdString();
    ASSERT_TRUE(waitUntil([&] { return recorder.sink() && recorder.sink()->state().frames > 4800; }));
    QTest::mouseClick(view->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return studio->sessions().size() == 1 && !studio->busy(); }));
    const QString take = recorder.message().section(u'\n', -1);
    EXPECT_TRUE(QFileInfo::exists(take));
    EXPECT_TRUE(studio->status().startsWith("The recording could not be saved: ")) << studio->status().toStdString();
    EXPECT_TRUE(studio->status().endsWith(". Your take is safely kept at " + take)) << studio->status().toStdString();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "The recording could not be saved.");
    EXPECT_TRUE(dialogs.alerts[0].informative.endsWith(take)) << dialogs.alerts[0].informative.toStdString();
    QFile::remove(take);
}
