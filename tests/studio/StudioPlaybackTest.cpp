// Studio's transport and live playback on the JACK server of the test run: starting and stopping
// (with the busy state of a start that a stop overtook), the meter, rack changes while playing, a
// failing effect, the end of a run and of an audition, seeking, A/B compare, the spectrogram
// request, and the live VST3 instances.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "StudioFixture.hpp"
#include "live/TonquillLive.h"
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/documents/Project.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Catalogue.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/live/VSTHost/VSTTestSupport.hpp"
#include "tests/support/DescriptorsTaken.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <QTest>
#include <QUrl>

#include <bit>
#include <chrono>
#include <regex>
#include <cmath>
#include <limits>
#include <sstream>

using namespace tq;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until `done` answers true or `seconds` pass.
template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(5);
    }
    return true;
}

AudioClip steady(double seconds, float level = 0.1f, double rate = 48000, size_t channels = 2) {
    return AudioClip::fromSamples(std::vector<Samples>(channels, Samples(size_t(seconds * rate), level)),
                                  rate);
}

RackEffect lv2Delay() {
    auto unit = LV2Unit::instantiate("http://drobilla.net/plugins/mda/Delay");
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = describeRackUnit(*unit);
    return slot;
}

class StudioPlayback : public StudioFixture {
  protected:
    // Starts playback and waits until it runs.
    void play() {
        studio->togglePlay();
        ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
        ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
        ASSERT_TRUE(studio->livePlayer());
    }
    // Ticks (as the timer would) until playback stops.
    bool tickUntilStopped(double seconds = 10) {
        return waitUntil(
            [&] {
                studio->tick();
                return !studio->playing();
            },
            seconds);
    }
    void TearDown() override {
        if (studio) studio->stop();
        StudioFixture::TearDown();
    }
};

} // namespace

TEST_F(StudioPlayback, StopBeforeTheStartFinishesReleasesBusy) {
    open(steady(1));
    // Before the worker's LV2 unit is back; with no rack, before its rate converter is.
    for (const std::vector<RackEffect>& rack :
         {std::vector<RackEffect>{}, std::vector<RackEffect>{lv2Delay()}}) {
        SCOPED_TRACE(rack.size());
        studio->setRack(rack);
        studio->togglePlay();
        EXPECT_TRUE(studio->busy());
        EXPECT_EQ(studio->status(), "Starting live rack…");
        studio->stop();
        EXPECT_FALSE(studio->busy());
        QTest::qWait(1500); // the start's continuation arrives and must give up
        EXPECT_FALSE(studio->busy());
        EXPECT_FALSE(studio->livePlayer());
        EXPECT_FALSE(studio->playing());
        // The start the stop called off is not what the line shows.
        EXPECT_EQ(studio->status(), "Playback stopped.");
    }

    // Another job's busy state is not the transport's to clear.
    studio->setBusy(true);
    studio->stop();
    EXPECT_TRUE(studio->busy());
    studio->setBusy(false);

    // The same rack starts normally when left alone.
    play();
    EXPECT_EQ(studio->status(), "LIVE RACK · Adjust effects while playing. Apply commits the sound.");
}

TEST_F(StudioPlayback, DoublePlayStartsOneRun) {
    open(steady(2));
    studio->togglePlay();
    studio->togglePlay(); // finds the start busy
    ASSERT_TRUE(waitUntil([&] { return studio->playing(); }));
    EXPECT_EQ(studio->status(), "Playing · live spectrum active.");
    LiveRackPlayer* first = studio->livePlayer();
    QTest::qWait(100);
    EXPECT_EQ(studio->livePlayer(), first);

    // Pressing it again pauses at the live time.
    QTest::qWait(200);
    studio->togglePlay();
    EXPECT_FALSE(studio->playing());
    EXPECT_EQ(studio->status(), "Playback stopped.");
    EXPECT_GT(studio->playhead(), 0.1);
    EXPECT_LT(studio->playhead(), 2);
}

// What the output guard does under playback is told: samples that are not numbers in the status
// line (once: the line is the user's again afterwards), samples beyond the safety bound by the
// output meter's clip light.
TEST_F(StudioPlayback, TheOutputGuardIsToldOnce) {
    RateConverter::takeNewGuardFaults();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QString told = QStringLiteral("The audio held samples that are not numbers; they play as silence.");
    Samples holes(48000, 0.1f);
    std::fill(holes.begin() + 4800, holes.begin() + 9600, nan);
    open(AudioClip::fromSamples({holes, holes}, 48000));
    play();
    ASSERT_TRUE(waitUntil([&] {
        studio->tick();
        return studio->status() == told || !studio->playing();
    }));
    EXPECT_EQ(studio->status(), told);
    studio->setStatus(QStringLiteral("mine"));
    tickUntilStopped();
    EXPECT_EQ(studio->status(), "mine");

    studio->liveSpectrum().meters().setClipped(false);
    Samples huge(48000, 1e30f);
    open(AudioClip::fromSamples({huge, huge}, 48000));
    play();
    ASSERT_TRUE(waitUntil([&] {
        studio->tick();
        return studio->liveSpectrum().meters().clipped() || !studio->playing();
    }));
    EXPECT_TRUE(studio->liveSpectrum().meters().clipped());
    studio->stop();
}

TEST_F(StudioPlayback, OneLoudPeriodBetweenTicksReachesTheMeter) {
    AudioClip audio = steady(1, 0.1f);
    std::vector<Samples> channels;
    for (const Channel& c : audio.channels)
        channels.push_back(*c);
    channels[1][14400] = -0.8f; // 0.3 s in, one sample
    open(AudioClip::fromSamples(std::move(channels), 48000));
    studio->setListeningVolume(0.5);
    play();
    // Ticks come every 20 ms, four or so periods apart: the loud one is seldom the last before a
    // tick, yet the meter must show it.
    float loudest = 0;
    int quietTicks = 0;
    waitUntil(
        [&] {
            QTest::qWait(20);
            studio->tick();
            loudest = std::max(loudest, studio->meter());
            if (studio->meter() == 0.05f) ++quietTicks;
            return !studio->playing();
        },
        10);
    EXPECT_FLOAT_EQ(loudest, 0.4f);
    EXPECT_GT(quietTicks, 10);
}

TEST_F(StudioPlayback, RackChangesWhilePlaying) {
    open(steady(5));
    RackEffect width(EffectKind::width), tremolo(EffectKind::tremolo);
    studio->setRack({width, tremolo});
    play();
    LiveRackPlayer* player = studio->livePlayer();

    // A parameter change and a switch reach the running steps: same player, no restart.
    width.values["width"] = 150;
    tremolo.enabled = false;
    studio->setRack({width, tremolo});
    EXPECT_EQ(studio->livePlayer(), player);
    studio->setRackBypassed(true);
    EXPECT_EQ(studio->livePlayer(), player);
    studio->setRackBypassed(false);

    // A moved slot restarts playback at the position reached.
    QTest::qWait(300);
    const double reached = studio->liveTime();
    studio->setRack({tremolo, width});
    EXPECT_NEAR(studio->playhead(), reached, 0.1);
    ASSERT_TRUE(waitUntil([&] { return studio->playing(); }));
    EXPECT_NE(studio->livePlayer(), nullptr);
    EXPECT_EQ(studio->livePlayer()->state()->steps().front()->id(), tremolo.id);
}

TEST_F(StudioPlayback, ANonFiniteSettingFromAProjectIsRefusedBeforeItCanPlay) {
    // A project whose rack slot holds a NaN setting: written with a marked value, then that value's
    // eight bytes turned into a NaN (the writer itself never stores one).
    Project project;
    project.name = "nan";
    project.rate = 48000;
    project.original = project.edited = steady(2).channels;
    RackEffect width(EffectKind::width);
    width.values["width"] = 123.456789;
    project.rack = std::vector<RackEffect>{width};
    const std::vector<std::uint8_t> encoded = project.encoded();
    std::string bytes(encoded.begin(), encoded.end());
    std::string marked(9, '\x23');
    std::string nan(9, '\x23');
    for (int i = 0; i < 8; ++i) {
        marked[size_t(8 - i)] = char(std::bit_cast<std::uint64_t>(123.456789) >> (8 * i));
        nan[size_t(8 - i)] =
            char(std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()) >> (8 * i));
    }
    const size_t at = bytes.find(marked);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, marked.size(), nan);
    testsupport::ScratchFolder folder;
    const std::string file = folder.file("nan.brdlwk");
    testsupport::writeFile(file, bytes);

    studio->openProject(QUrl::fromLocalFile(QString::fromStdString(file)));
    ASSERT_TRUE(awaitIdle(*studio, std::chrono::seconds(60), std::chrono::milliseconds(10)));
    // Refused at open with its field named, so nothing unequal to itself ever reaches the live rack.
    EXPECT_FALSE(studio->hasFile());
    EXPECT_NE(studio->status().toStdString().find("rack[0].values.width"), std::string::npos)
        << studio->status().toStdString();
    studio->togglePlay();
    EXPECT_FALSE(studio->playing());
}

TEST_F(StudioPlayback, FailingEffectStopsPlayback) {
    testsupport::ScratchFolder folder;
    open(steady(3));
    studio->setRack({devicestest::installedVST3(folder, "TqNaN", TQ_NAN_CLASS)});
    play();
    studio->setPlayhead(0.5);
    ASSERT_TRUE(tickUntilStopped());
    EXPECT_EQ(studio->status(), "Live effect failed. Playback stopped.");
    EXPECT_FALSE(studio->livePlayer());
    EXPECT_EQ(studio->meter(), 0);
}

TEST_F(StudioPlayback, EndOfARunAndOfAnAudition) {
    open(steady(3));
    studio->setSelection(TimeRange{1.0, 1.25});
    play();
    ASSERT_TRUE(tickUntilStopped());
    EXPECT_DOUBLE_EQ(studio->playhead(), 1.0); // back to the start of what played

    // An edge audition ends at its own end: two seconds past the selection's start.
    studio->setSelection(TimeRange{0.5, 1.0});
    studio->audition("start");
    EXPECT_EQ(studio->status(), "EDGE PREVIEW · two seconds before and after the edge.");
    ASSERT_TRUE(studio->auditionPlan());
    EXPECT_DOUBLE_EQ(studio->playbackStart(), 0);
    EXPECT_DOUBLE_EQ(studio->playbackEnd(), 2.5);
    ASSERT_TRUE(tickUntilStopped());
    EXPECT_DOUBLE_EQ(studio->playhead(), 2.5);
    EXPECT_FALSE(studio->auditionPlan());
}

TEST_F(StudioPlayback, PlayFromTimeline) {
    open(steady(1, 0.1f, 1000));
    struct Case {
        double time;
        std::optional<TimeRange> selection;
        double playhead;
        bool keepsSelection;
        bool plays;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{{-3, std::nullopt, 0, true, true},
                                           {7, std::nullopt, 0.999, true, true},
                                           {0.4004, TimeRange{0.2, 0.6}, 0.4, true, true},
                                           {0.6, TimeRange{0.2, 0.6}, 0.6, false, true},
                                           {nan, TimeRange{0.2, 0.6}, 0.25, true, false},
                                           {inf, std::nullopt, 0.25, true, false}}) {
        SCOPED_TRACE(c.time);
        studio->stop();
        studio->setSelection(c.selection);
        studio->setPlayhead(0.25);
        studio->playFromTimeline(c.time);
        EXPECT_DOUBLE_EQ(studio->playhead(), c.playhead);
        EXPECT_EQ(studio->selection().has_value(), c.selection && c.keepsSelection);
        EXPECT_EQ(studio->busy(), c.plays);
        waitUntil([&] { return !studio->busy(); });
    }
}

TEST_F(StudioPlayback, ToggleCompare) {
    Session document = StudioFixture::document("take.wav", steady(2, 0.1f, 1000));
    document.original = steady(1, 0.1f, 1000);
    struct Case {
        std::optional<TimeRange> selection;
        double playhead;
        double playheadAfter;
        bool selectionKept;
    };
    open(document);
    for (const Case& c : std::vector<Case>{{TimeRange{0.5, 1.5}, 1.7, 1.0, false},
                                           {TimeRange{0.5, 1.0}, 0.3, 0.3, true},
                                           {std::nullopt, 1.0, 1.0, true}}) {
        studio->setSelection(c.selection);
        studio->setPlayhead(c.playhead);
        const int revision = studio->revision();
        studio->toggleCompare();
        EXPECT_TRUE(studio->compare());
        EXPECT_EQ(studio->status(), "A · Untouched original. Switch to Edited to make changes.");
        EXPECT_DOUBLE_EQ(studio->playhead(), c.playheadAfter);
        EXPECT_EQ(studio->selection().has_value(), c.selectionKept && c.selection);
        EXPECT_EQ(studio->revision(), revision + 1);
        studio->toggleCompare();
        EXPECT_EQ(studio->status(), "B · Your edited audio.");
    }

    // While playing, compare restarts playback of the original, without the rack.
    studio->setRack({RackEffect(EffectKind::width)});
    play();
    studio->toggleCompare();
    ASSERT_TRUE(waitUntil([&] { return studio->playing(); }));
    EXPECT_TRUE(studio->livePlayer()->state()->steps().empty());
    EXPECT_EQ(studio->livePlayer()->state()->samples().frames(), 1000);
}

TEST_F(StudioPlayback, OnlyTheLastAnalysisLands) {
    open(steady(1, 0.1f, 8000));
    int images = 0;
    QObject::connect(studio.get(), &Studio::spectralImageChanged, [&] { ++images; });
    const int revision = studio->revision();
    studio->analyse();
    const Uuid first = studio->analysisID();
    studio->analyse();
    EXPECT_NE(studio->analysisID(), first);
    ASSERT_TRUE(waitUntil([&] { return !studio->analysing(); }));
    QTest::qWait(200);
    EXPECT_EQ(studio->revision(), revision + 1);
    EXPECT_FALSE(studio->spectralImage().isNull());
    EXPECT_EQ(images, 1);
}

TEST_F(StudioPlayback, LoopAndListeningSettings) {
    open(steady(2, 0.1f, 1000));
    studio->setLoop();
    EXPECT_EQ(studio->status(), "Loop enabled · entire file. Press Play to listen.");
    studio->setLoop();
    EXPECT_EQ(studio->status(), "Loop disabled.");
    studio->startLoop(false); // no selection: nothing
    EXPECT_FALSE(studio->loop());

    studio->setSelection(TimeRange{0.5, 0.6});
    studio->setPlayhead(1.5);
    studio->startLoop(false);
    EXPECT_TRUE(studio->loop());
    EXPECT_FALSE(studio->loopWholeFile());
    EXPECT_DOUBLE_EQ(studio->playhead(), 0.5);
    ASSERT_TRUE(waitUntil([&] { return studio->playing(); }));
    // A looping run never passes the end of its range, and never ends.
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(25);
        studio->tick();
        EXPECT_LE(studio->playhead(), 0.6);
    }
    EXPECT_TRUE(studio->playing());

    studio->setPlaybackSpeed(2);
    studio->setListeningVolume(0.25);
    EXPECT_EQ(studio->livePlayer()->stream()->speed(), 2);
    EXPECT_EQ(studio->livePlayer()->stream()->volume(), 0.25f);
    // The old run's state is kept alive here, so a new run cannot take its place in memory.
    const std::shared_ptr<LiveRenderState> before = studio->livePlayer()->state();
    studio->setLiveRackEnabled(true); // every assignment restarts
    ASSERT_TRUE(waitUntil([&] { return studio->playing(); }));
    EXPECT_NE(studio->livePlayer()->state(), before);
    EXPECT_EQ(studio->livePlayer()->stream()->speed(), 2);
}

TEST_F(StudioPlayback, LiveVST3InstancesLastAcrossRuns) {
    vsttest::ScratchFolder folder;
    vsttest::FixtureLog log(folder);
    open(steady(2));
    const RackEffect gain = devicestest::installedVST3(folder, "TqGain", TQ_GAIN_CLASS);
    studio->setRack({gain});
    play();
    const auto instance = studio->liveVSTs().instances().at(gain.id);
    studio->stop();
    play();
    EXPECT_EQ(studio->liveVSTs().instances().at(gain.id), instance);
    EXPECT_EQ(log.count("TqGain entry"), 1);
    EXPECT_EQ(log.count("TqGain exit"), 0);

    // Capturing stops playback and stores a state that plistutil reads.
    studio->captureLiveVSTs();
    EXPECT_FALSE(studio->playing());
    const Bytes state = studio->rack().front().vst3->state;
    ASSERT_FALSE(state.empty());
    vsttest::writeFile(folder.file("state.plist"), std::string(state.begin(), state.end()));
    const auto read = vsttest::runProgram({"plistutil", "-i", folder.file("state.plist"), "-f", "xml"});
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("<plist"), std::string::npos);

    // Removing the slot drops its instance.
    studio->setRack({});
    EXPECT_TRUE(studio->liveVSTs().instances().empty());
}

TEST_F(StudioPlayback, UnscannedBundleLoadsNothing) {
    vsttest::ScratchFolder folder;
    vsttest::FixtureLog log(folder);
    setenv("TQ_VST3_PATH", tq::testsupport::vst3FixtureDir().c_str(), 1);
    saveVST3Catalogue({});
    RackEffect slot(EffectKind::vst3);
    slot.vst3 =
        VST3Descriptor{tq::testsupport::vst3FixtureDir() + "/TqGain.vst3", TQ_GAIN_CLASS, "TqGain", {}};
    open(steady(1));
    studio->setRack({slot});
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    EXPECT_FALSE(studio->playing());
    EXPECT_EQ(
        studio->status(),
        "Live rack could not start: Slot 1, TqGain: TqGain is unavailable: it is not a scanned effect of the "
        "VST3 folders.");
    EXPECT_EQ(log.count("TqGain entry"), 0);
}

TEST_F(StudioPlayback, UnavailableOutput) {
    open(steady(1));
    studio->startLiveRack([] { throw pluginError("No available output device."); });
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->status(), "Playback unavailable: No available output device.");
}

namespace {

// The program's output ports and what they are connected to, as jack_lsp lists them.
bool outputsConnected() {
    const testsupport::ProcessResult listing = testsupport::runProcess({"/usr/bin/jack_lsp", "-c"});
    std::istringstream lines(listing.output);
    std::string line, port;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != ' ' && line[0] != '\t') {
            port = line;
        } else if (port.rfind("Marrowdeck", 0) == 0 && line.find("system:playback") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// With no file descriptors left a start fails with its reason, how many are free and what to do,
// and nothing plays; the sound session is not given up for it. Documents hold none, and a start on
// the running session needs only what its stream uses: with a few free it plays, ten documents
// open or one.
TEST_F(StudioPlayback, AStartWithoutFreeDescriptorsFailsAndOneWithAFewPlays) {
    for (int i = 0; i < 10; ++i)
        open(steady(3));
    play();
    studio->stop();
    for (const int spare : {0, 1, 6, 16}) {
        {
            const testsupport::DescriptorsTaken taken(spare);
            studio->togglePlay();
            ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
        }
        if (spare < PortAudioSystem::kStreamDescriptors) {
            EXPECT_FALSE(studio->playing()) << spare;
            const std::string status = studio->status().toStdString();
            EXPECT_NE(status.find("Too few files can be opened for playback"), std::string::npos) << status;
            // How many are free (another thread may hold one for a moment) and the limit.
            EXPECT_TRUE(std::regex_search(status, std::regex(": [0-9]+ of this program's limit of [0-9]+ open files "
                                                             "are free, and playback needs [0-9]+\\. ")))
                << status;
            EXPECT_NE(status.find("Raise the limit of open files (ulimit -n) and play again."), std::string::npos)
                << status;
            EXPECT_EQ(status.find("Close other documents"), std::string::npos) << status;
        } else {
            EXPECT_TRUE(studio->playing()) << spare << ": " << studio->status().toStdString();
        }
        studio->stop();
    }
    play();
    EXPECT_TRUE(waitUntil([] { return outputsConnected(); }));
}

} // namespace
