// Studio's settings history beside live audio, on the JACK server of the test run: undoing a device
// choice stops playback and saves the restored choice; a running take and playback ticks record
// nothing, and a take refuses Undo and Redo.
#include "StudioSettingsFixture.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/devices/EventLoopWait.hpp"

#include <QSettings>
#include <QTest>

namespace {

using tq::InputEventType;

using tq::test::waitUntil;

tq::AudioClip steady(double seconds) {
    return tq::AudioClip::fromSamples(std::vector<tq::Samples>(2, tq::Samples(size_t(seconds * 48000), 0.1f)),
                                      48000);
}

class StudioLiveSettings : public StudioSettingsFixture {
  protected:
    void TearDown() override {
        if (studio) {
            studio->recorder().stop();
            studio->stop();
        }
        StudioSettingsFixture::TearDown();
    }
    void play() {
        studio->togglePlay();
        ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
        ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    }
    tq::ScriptedDialogs dialogs;
    tq::DialogsScope scope{dialogs};
};

TEST_F(StudioLiveSettings, UndoingAnOutputChoiceStopsPlaybackAndSavesTheRestoredChoice) {
    tq::AudioHardware& hardware = tq::AudioHardware::shared();
    hardware.refresh();
    const auto output = std::find_if(hardware.devices().begin(), hardware.devices().end(),
                                     [](const tq::AudioDeviceInfo& device) { return device.outputs > 0; });
    ASSERT_NE(output, hardware.devices().end()) << "no output device: is the JACK server running?";
    const QString before = hardware.outputUID();
    const QString chosen = before == output->uid ? QString() : output->uid;

    open(steady(20));
    press([&] { hardware.setOutputUID(chosen); });
    ASSERT_EQ(studio->active().history.back().label, "Output soundcard");
    play();
    studio->undo();
    EXPECT_FALSE(studio->playing());
    EXPECT_EQ(hardware.outputUID(), before);
    // Read back from the settings file itself.
    QSettings stored(tq::applicationSettings().fileName(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(tq::kOutputDeviceKey).toString(), before);

    studio->redo();
    EXPECT_EQ(hardware.outputUID(), chosen);
    QSettings again(tq::applicationSettings().fileName(), QSettings::IniFormat);
    EXPECT_EQ(again.value(tq::kOutputDeviceKey).toString(), chosen);
}

TEST_F(StudioLiveSettings, PlaybackTicksRecordNothing) {
    open(steady(20));
    press([&] { studio->setHigh(1); });
    const size_t entries = studio->active().history.size();
    play();
    for (int tick = 0; tick < 20; ++tick) {
        studio->tick();
        QTest::qWait(10);
    }
    studio->stop();
    EXPECT_EQ(studio->active().history.size(), entries);
    EXPECT_TRUE(studio->active().redo.empty());
}

TEST_F(StudioLiveSettings, ATakeRecordsNoSettingAndRefusesUndoAndRedo) {
    open(steady(1));
    press([&] { studio->setGain(2); });
    tq::AudioRecorder& recorder = studio->recorder();
    recorder.setChannelMode(1);
    recorder.setFirstChannel(0);
    recorder.start();
    ASSERT_TRUE(recorder.recording() || recorder.pending()) << recorder.message().toStdString();

    // The recorder is asked for itself, not only through the busy flag a take holds.
    studio->setBusy(false);
    press([&] { studio->setGain(4); });
    EXPECT_EQ(studio->active().history.size(), 1u);
    studio->undo();
    EXPECT_EQ(studio->gain(), 4);
    EXPECT_EQ(studio->active().history.size(), 1u);
    EXPECT_TRUE(studio->active().redo.empty());

    studio->setBusy(true);
    dialogs.saveAnswers.push_back(std::nullopt);
    recorder.stop();
    ASSERT_FALSE(recorder.recording() || recorder.pending());
    // The kept take opens as a new tab in the background; back on the first file, Undo works.
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }, 30));
    ASSERT_TRUE(studio->choose(0, true));
    studio->undo();
    EXPECT_EQ(studio->gain(), 0);
}

} // namespace
