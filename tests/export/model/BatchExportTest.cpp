// Batch export: files made by sox and open documents run through the rack into a folder, with
// the program's LV2 band EQ, Debian's mda plug-ins and the VST3 gain effect through the host helper.
// Before any Qt header: the LV2 host names a member "signals".
#include "platform/lv2/LV2Unit.hpp"

#include "ExportModelFixture.hpp"
#include "HostTestSupport.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Scan.hpp"

#include <regex>

using namespace exporttest;
using tq::AudioBatchItem;
using tq::EffectKind;
using tq::RackEffect;
namespace hosttest = tq::hosttest;

namespace {

const std::string kMdaDelay = "http://drobilla.net/plugins/mda/Delay";

class BatchExport : public ExportModelFixture {
  protected:
    void SetUp() override {
        ExportModelFixture::SetUp();
        std::filesystem::create_directories(out);
        open({document("Open.wav", tones(0.5))});
        tq::AudioExportOptions floatWav;
        floatWav.bits = 32;
        floatWav.dither = false;
        model().setOptions(floatWav);
        model().setFolder(QString::fromStdString(out.string()));
    }

    // A 1 s 48 kHz stereo WAV made by sox: a sine at `frequency` Hz, 12 dB down.
    AudioBatchItem soxFile(const std::string& name, int frequency = 440) {
        const auto file = scratch / name;
        const auto result = tqtest::runTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", file.string(),
                                             "synth", "1", "sine", std::to_string(frequency), "gain", "-12"});
        EXPECT_EQ(result.status, 0) << result.output;
        AudioBatchItem item;
        item.name = QString::fromStdString(name);
        item.url = QString::fromStdString(file.string());
        return item;
    }
    static AudioBatchItem clipItem(const char* name, const tq::AudioClip& clip) {
        AudioBatchItem item;
        item.name = QString::fromUtf8(name);
        item.audio = clip;
        return item;
    }
    static RackEffect lv2Slot(const std::string& uri, const std::map<std::uint64_t, float>& settings = {}) {
        auto unit = tq::LV2Unit::instantiate(uri);
        for (const auto& [address, value] : settings)
            unit->setParameter(address, value);
        RackEffect slot(EffectKind::audioUnit);
        slot.plugin = tq::describeRackUnit(*unit);
        return slot;
    }
    // The band EQ as a plain gain: every band bypassed, the global gain at `dB`.
    static RackEffect eqGain(float dB) {
        std::map<std::uint64_t, float> settings{{tq::testing::kEqGain, dB}};
        for (int band = 0; band < 4; ++band)
            settings[tq::testing::eqBand(band, tq::testing::eqBypass)] = 1;
        return lv2Slot(tq::testing::kBandEq, settings);
    }

    void run(std::vector<AudioBatchItem> items) {
        model().setItems(std::move(items));
        model().startBatch(*studio);
        settle();
    }
    std::vector<QString> results() {
        std::vector<QString> texts;
        for (const AudioBatchItem& item : model().items())
            texts.push_back(item.result);
        return texts;
    }
    tq::AudioClip output(size_t index) {
        const auto& item = model().items().at(index);
        EXPECT_TRUE(item.output) << item.result.toStdString();
        return tq::AudioClip::read(item.output.value_or(QString()).toStdString());
    }
    // The "Maximum amplitude" sox reports for a file.
    static double soxMaximum(const std::filesystem::path& file) {
        const auto result = tqtest::runTool({"sox", file.string(), "-n", "stat"});
        std::smatch match;
        const std::regex line(R"(Maximum amplitude:\s+([0-9.]+))");
        if (!std::regex_search(result.output, match, line)) return -1;
        return std::stod(match[1]);
    }

    std::filesystem::path out = scratch / "out";
};

TEST_F(BatchExport, LV2RackRendersEveryFileThenCountsAsAppliedAndIsCleared) {
    const std::vector<RackEffect> rack = {eqGain(-6), lv2Slot(kMdaDelay)};
    studio->setRack(rack);
    run({soxFile("a.wav"), soxFile("b.wav", 523), soxFile("c.wav", 659)});

    EXPECT_EQ(results(), (std::vector<QString>(3, QStringLiteral("Done"))));
    EXPECT_EQ(model().completed(), 3);
    EXPECT_EQ(model().message(),
              QStringLiteral("Exported 3 files. Rack cleared after successful processing."));
    EXPECT_EQ(studio->status(), model().message());
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(studio->lastAppliedRack(), rack);
    EXPECT_EQ(filesIn(out).size(), 3u);
}

// Fresh units per file, restored from the captured state: two identical inputs give identical
// outputs, 6 dB down as sox measures them.
TEST_F(BatchExport, IdenticalInputsThroughAnLV2SlotGiveBitIdenticalOutputsSixDecibelsDown) {
    studio->setRack({eqGain(-6)});
    const tq::AudioClip input = tones(1.0);
    run({clipItem("first.wav", input), clipItem("second.wav", input)});

    expectSameSamples(output(0), output(1));
    const auto source = scratch / "source.wav";
    input.writeWav(source, true);
    ASSERT_TRUE(model().items()[0].output);
    const double ratio = soxMaximum(model().items()[0].output->toStdString()) / soxMaximum(source);
    EXPECT_NEAR(ratio, 0.5011872, 0.002);
}

TEST_F(BatchExport, VST3SlotRendersThroughTheHelper) {
    const std::string folder = scratch.dir.string() + "/vst3";
    hosttest::EnvGuard path{"TQ_VST3_PATH", folder};
    std::filesystem::create_directories(folder);
    hosttest::copyTree(hosttest::fixture("TqGain"), folder + "/TqGain.vst3");
    ASSERT_EQ(tq::scanVST3Bundles({}, false).catalogue.size(), 1u);
    RackEffect gain(EffectKind::vst3);
    const std::string state = hosttest::gainState(0.5);
    gain.vst3 = tq::VST3Descriptor{folder + "/TqGain.vst3", hosttest::kGainClass, "TqGain",
                                   tq::Bytes(state.begin(), state.end())};
    studio->setRack({gain});
    const tq::AudioClip input = tones(1.0);
    run({clipItem("gain.wav", input)});

    ASSERT_EQ(results(), (std::vector<QString>{QStringLiteral("Done")}));
    const tq::AudioClip written = output(0);
    ASSERT_GE(written.frames(), 48000);
    EXPECT_NEAR(written.channel(0)[1000], input.channel(0)[1000] * 0.5011872f, 1e-4);
}

TEST_F(BatchExport, UnreadableFileFailsAndTheOthersGoOnWithTheRackKept) {
    studio->setRack({RackEffect(EffectKind::highpass)});
    AudioBatchItem broken;
    broken.name = QStringLiteral("broken.wav");
    broken.url = path("broken.wav");
    tqtest::writeBytes(scratch / "broken.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    run({soxFile("a.wav"), broken, soxFile("c.wav"), soxFile("d.wav"), soxFile("e.wav")});

    const auto texts = results();
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Failed: "))) << texts[1].toStdString();
    EXPECT_GT(texts[1].size(), 8);
    for (size_t i : {0u, 2u, 3u, 4u})
        EXPECT_EQ(texts[i], QStringLiteral("Done"));
    EXPECT_EQ(model().completed(), 5);
    EXPECT_EQ(model().message(), QStringLiteral("4 exported · 1 failed · 0 not processed. Rack retained."));
    EXPECT_EQ(studio->rack().size(), 1u);
}

TEST_F(BatchExport, CancelWhileTheSecondOfFiveRunsFinishesItAndLeavesTheRestWaiting) {
    studio->setRack({RackEffect(EffectKind::lowpass)});
    std::vector<QString> messages;
    QObject::connect(&model(), &tq::AudioExportModel::itemChanged, [&](int index) {
        if (index == 1 && model().items()[1].result == QStringLiteral("Processing…")) {
            messages.push_back(model().message());
            model().cancel();
        }
    });
    const tq::AudioClip input = tones(0.5);
    run({clipItem("Intro", input), clipItem("Interview", input), clipItem("c", input), clipItem("d", input),
         clipItem("e", input)});

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("2 / 5 · Interview"));
    EXPECT_EQ(results(),
              (std::vector<QString>{QStringLiteral("Done"), QStringLiteral("Done"), QStringLiteral("Waiting"),
                                    QStringLiteral("Waiting"), QStringLiteral("Waiting")}));
    EXPECT_EQ(model().message(), QStringLiteral("2 exported · 0 failed · 3 not processed. Rack retained."));
    EXPECT_EQ(studio->rack().size(), 1u);
}

TEST_F(BatchExport, BypassedRackExportsUnprocessedAndStays) {
    studio->setRack({eqGain(-6)});
    studio->setRackBypassed(true);
    const tq::AudioClip input = tones(0.5);
    run({clipItem("one", input), clipItem("two", input)});

    expectSameSamples(output(0), input);
    EXPECT_EQ(model().message(), QStringLiteral("Exported 2 files."));
    EXPECT_EQ(studio->rack().size(), 1u);
}

TEST_F(BatchExport, AllFormatsWritesNineFilesPerItemAndTwoItemsOfOneNameNeverOverwrite) {
    model().setAllFormats(true);
    run({clipItem("take.wav", tones(1.0, 44100))});
    EXPECT_EQ(results(), (std::vector<QString>{QStringLiteral("Done · 9 formats")}));
    EXPECT_EQ(filesIn(out).size(), 9u);

    model().setAllFormats(false);
    run({clipItem("same.wav", tones(0.5)), clipItem("same.wav", tones(0.5, 48000, 2, 0.1f))});
    const auto first = std::filesystem::path(model().items()[0].output->toStdString()).filename().string();
    const auto second = std::filesystem::path(model().items()[1].output->toStdString()).filename().string();
    EXPECT_EQ(first.rfind("same_32bitfloat_48kHz_", 0), 0u) << first;
    EXPECT_EQ(second.rfind("same_2_32bitfloat_48kHz_", 0), 0u) << second;
    expectSameSamples(output(1), tones(0.5, 48000, 2, 0.1f));
}

// Entries of open documents take the document's audio when their turn comes.
TEST_F(BatchExport, OpenDocumentsResolveByIdentityWhenTheirTurnComes) {
    open({document("Edited.wav", tones(0.5)), document("Closed.wav", tones(0.5)),
          document("Kept.wav", tones(0.5))});
    model().addOpen(*studio);
    std::vector<tq::Session> documents = studio->sessions();
    const tq::AudioClip edited = tones(0.5, 48000, 2, -0.1f);
    documents[0].clip = edited;
    documents.erase(documents.begin() + 1);
    open(documents);

    run(model().items());
    const auto texts = results();
    EXPECT_EQ(texts[0], QStringLiteral("Done"));
    EXPECT_EQ(texts[1], QStringLiteral("Failed: The document is no longer open."));
    EXPECT_EQ(texts[2], QStringLiteral("Done"));
    expectSameSamples(output(0), edited);
    EXPECT_EQ(model().message(), QStringLiteral("2 exported · 1 failed · 0 not processed. Rack retained."));
}

TEST_F(BatchExport, StartChangesNothingWithoutItemsOrFolderOrWhileRunning) {
    model().startBatch(*studio);
    EXPECT_FALSE(model().working());
    model().setItems({clipItem("x", tones(0.1))});
    model().setFolder(std::nullopt);
    model().startBatch(*studio);
    EXPECT_FALSE(model().working());
    EXPECT_EQ(model().items()[0].result, QStringLiteral("Waiting"));

    model().setFolder(QString::fromStdString(out.string()));
    model().startBatch(*studio);
    EXPECT_TRUE(model().working());
    EXPECT_TRUE(studio->busy());
    model().setMessage(QStringLiteral("running"));
    model().startBatch(*studio); // a second start while one runs
    EXPECT_EQ(model().message(), QStringLiteral("running"));
    settle();
    EXPECT_EQ(filesIn(out).size(), 1u);
}

} // namespace
