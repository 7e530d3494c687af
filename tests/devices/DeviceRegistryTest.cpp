// The device registry: the matching rule, the listing (UIDs, order, devices without channels), and
// refresh against the real device list of the JACK server, with and without an open stream.
#include "DevicesTestSupport.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/devices/AudioHardware.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using namespace tq;

namespace {

AudioDeviceInfo device(uint32_t id, const char* uid, int inputs, int outputs, double rate) {
    return AudioDeviceInfo{id, uid, uid, inputs, outputs, rate};
}

const std::string noOutput =
    "No available output device. Choose a connected device in Audio devices & recording.";
const std::string noInput =
    "No available input device. Choose a connected device in Audio devices & recording.";

// Silence for the registry's refreshes: a stream that plays nothing.
class Silence final : public OutputSource {
  public:
    int render(uint32_t frames, PcmBufferList& buffers) override {
        for (uint32_t c = 0; c < buffers.count(); ++c)
            std::fill(buffers[c].data, buffers[c].data + frames, 0.0f);
        return 0;
    }
};

} // namespace

TEST(DeviceRegistry, ResolveTable) {
    const std::vector<AudioDeviceInfo> list = {
        device(1, "ALSA/mic", 2, 0, 48000), device(2, "ALSA/speakers", 0, 2, 44100),
        device(3, "JACK/system", 2, 2, 48000), device(4, "ALSA/dead", 0, 2, 0),
        device(5, "ALSA/dead", 0, 2, 96000)};
    struct Case {
        const char* name;
        std::vector<AudioDeviceInfo> devices;
        const char* uid;
        uint32_t defaultID;
        bool input;
        uint32_t expected; // 0: fails
    };
    const std::vector<Case> cases = {
        {"empty UID follows the default", list, "", 3, false, 3},
        {"stored UID wins over the default", list, "ALSA/speakers", 3, false, 2},
        {"a gone stored UID fails despite a default", list, "ALSA/unplugged", 3, false, 0},
        {"a rate-0 first match decides", list, "ALSA/dead", 3, false, 0},
        {"inputs-only is never an output", list, "ALSA/mic", 3, false, 0},
        {"inputs-only serves input", list, "ALSA/mic", 3, true, 1},
        {"default without outputs", list, "", 1, false, 0},
        {"no default device", list, "", 0, false, 0},
        {"empty list", {}, "", 3, false, 0},
        {"empty list, input", {}, "", 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected) {
            EXPECT_EQ(AudioHardware::resolve(c.devices, c.uid, c.defaultID, c.input).id, c.expected);
            continue;
        }
        try {
            AudioHardware::resolve(c.devices, c.uid, c.defaultID, c.input);
            ADD_FAILURE() << "resolved";
        } catch (const PluginError& error) {
            EXPECT_EQ(error.what(), c.input ? noInput : noOutput);
        }
    }
}

TEST(DeviceRegistry, ListingNumbersRepeatedNamesAndSkipsSilentDevices) {
    const std::vector<DeviceRecord> records = {{0, "ALSA", "Output 10", 0, 2, 48000},
                                               {1, "ALSA", "Output 2", 0, 2, 48000},
                                               {2, "ALSA", "Output 2", 0, 2, 44100},
                                               {3, "ALSA", "Nothing", 0, 0, 48000},
                                               {4, "JACK Audio Connection Kit", "system", 2, 2, 48000},
                                               {5, "ALSA", "output 3", 2, 0, 8000}};
    const std::vector<AudioDeviceInfo> list = AudioHardware::listed(records);
    std::vector<QString> uids;
    for (const auto& info : list)
        uids.push_back(info.uid);
    EXPECT_EQ(uids, (std::vector<QString>{"ALSA/Output 2", "ALSA/Output 2#2", "ALSA/output 3",
                                          "ALSA/Output 10", "JACK Audio Connection Kit/system"}));
    EXPECT_EQ(list[0].id, 2u); // PortAudio index + 1
    EXPECT_EQ(list[1].rate, 44100);
}

// Registered twice: under the C locale and under a UTF-8 one.
TEST(DeviceOrder, NumbersInNamesCompareByValue) {
    EXPECT_TRUE(AudioHardware::nameBefore("Output 2", "Output 10"));
    EXPECT_FALSE(AudioHardware::nameBefore("Output 10", "Output 2"));
    EXPECT_TRUE(AudioHardware::nameBefore("Output 9", "output 10"));
    EXPECT_TRUE(AudioHardware::nameBefore("Line", "Output 1"));
    EXPECT_FALSE(AudioHardware::nameBefore("Output 2", "Output 2"));
}

TEST(DeviceRegistry, RefreshOnTheJackServer) {
    testsupport::ScratchFolder folder;
    QSettings settings(QString::fromStdString(folder.file("settings.ini")), QSettings::IniFormat);
    PortAudioSystem::setJackClientName("tq-registry-" + std::to_string(getpid()));
    AudioHardware hardware(&settings);
    // A copy: each refresh below replaces the list.
    const auto list = hardware.devices();
    const auto jack = std::find_if(list.begin(), list.end(), [](const AudioDeviceInfo& d) {
        return d.uid == "JACK Audio Connection Kit/system";
    });
    ASSERT_NE(jack, list.end()) << "the JACK server of the test run is not listed";
    EXPECT_EQ(jack->rate, 48000);
    EXPECT_GE(jack->outputs, 2);

    // The system default is JACK's while the server answers.
    EXPECT_EQ(hardware.playbackDevice().uid, jack->uid);

    // A start uses the list in hand, however old: PortAudio is not initialised again (which
    // would probe every sound card of the machine).
    std::atomic<int> listings{0};
    const int key = PortAudioSystem::shared().addListener([&](const DeviceListing&) { ++listings; });
    std::this_thread::sleep_for(AudioHardware::kFreshList + std::chrono::milliseconds(100));
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ(hardware.playbackDevice().uid, jack->uid);
    EXPECT_EQ(listings.load(), 0) << "a start read the device list again";
    PortAudioSystem::shared().removeListener(key);

    // An unchanged list publishes nothing. (A server too loaded to answer PortAudio in time does
    // change the list; then exactly one publication is right.)
    QSignalSpy published(&hardware, &AudioHardware::devicesChanged);
    const auto listed = hardware.devices();
    hardware.refresh();
    EXPECT_EQ(published.count(), hardware.devices() == listed ? 0 : 1);
    published.clear();

    // With a stream open PortAudio is not re-initialised: the list and its ids stay.
    Silence silence;
    std::unique_ptr<OutputStream> stream = hardware.configureOutput(silence, 48000, 2, 1, 1);
    EXPECT_EQ(PortAudioSystem::shared().openStreams(), 1);
    EXPECT_FALSE(PortAudioSystem::shared().refresh());
    const auto before = hardware.devices();
    hardware.refresh();
    EXPECT_EQ(hardware.devices(), before);
    EXPECT_EQ(published.count(), 0);
    stream->stop();
    EXPECT_EQ(PortAudioSystem::shared().openStreams(), 0);
    EXPECT_TRUE(PortAudioSystem::shared().refresh());

    // A stored UID whose device is gone fails, although a default exists; recording blocks playback.
    hardware.setOutputUID("ALSA/unplugged");
    EXPECT_THROW(hardware.playbackDevice(), PluginError);
    hardware.setOutputUID("");
    hardware.setCaptureActive(true);
    try {
        hardware.playbackDevice();
        ADD_FAILURE();
    } catch (const PluginError& error) {
        EXPECT_STREQ(error.what(), "Stop recording before starting playback.");
    }
    hardware.setCaptureActive(false);

    hardware.setOutputUID(jack->uid);
    hardware.save();
    settings.sync();
    EXPECT_EQ(settings.value("Tonquill.OutputDevice").toString(), jack->uid);
}
