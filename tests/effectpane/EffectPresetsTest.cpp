// Single-effect presets through Studio with scripted panels: the saved file in its canonical form,
// the round trip into the same slot, refused files, plug-in slots taking a new identity, starting
// points, and the naming prompt.
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/effectpane/EffectPresetFiles.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/live/VSTHost/fixtures/FixtureIDs.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <sys/stat.h>

#include <fstream>

using namespace tq;
using testsupport::ScratchFolder;

namespace {

class EffectPresets : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        open(clip(1, 1000, 0.1f));
    }
    void save(const Uuid& id, const std::string& path) {
        ScriptedDialogs dialogs;
        DialogsScope scope(dialogs);
        dialogs.saveAnswers.push_back(QString::fromStdString(path));
        studio->saveEffectPreset(id);
        ASSERT_EQ(dialogs.panels.size(), 1u);
        proposed = dialogs.panels[0].suggestedName;
    }
    void load(const Uuid& id, const std::string& path) {
        ScriptedDialogs dialogs;
        DialogsScope scope(dialogs);
        dialogs.openAnswers.push_back({QString::fromStdString(path)});
        studio->loadEffectPreset(id);
    }
    ScratchFolder folder{"effect-presets."};
    QString proposed;
};

TEST_F(EffectPresets, SavedFileIsCanonicalAndLoadsBackIntoTheSameSlot) {
    RackEffect compressor(EffectKind::compressor, {{"threshold", -30.5}, {"ratio", 4}});
    compressor.enabled = false;
    RackEffect limiter(EffectKind::limiter);
    studio->setRack({compressor, limiter});
    const std::string path = folder.file("Compressor-preset.json");
    save(compressor.id, path);
    EXPECT_EQ(proposed, "Compressor-preset.json");
    EXPECT_EQ(studio->status(), "Effect preset saved.");
    const std::string text = testsupport::readFile(path);
    EXPECT_NE(text.find("\"version\": 1"), std::string::npos);
    EXPECT_NE(text.find("\"ratio\": 4,"), std::string::npos) << "whole numbers without a fraction";

    // Changed, switched on, then loaded: values back, identity and switch kept, one undo step.
    RackEffect changed = compressor;
    changed.enabled = true;
    changed.values = {{"ratio", 9}};
    studio->setRack({changed, limiter});
    wait(1000);
    input(InputEventType::leftMouseDown, [&] { load(compressor.id, path); });
    EXPECT_EQ(studio->status(), "Effect preset loaded.");
    ASSERT_EQ(studio->rack().size(), 2u);
    EXPECT_EQ(studio->rack()[0].id, compressor.id);
    EXPECT_TRUE(studio->rack()[0].enabled);
    EXPECT_EQ(studio->rack()[0].values, compressor.values);
    EXPECT_EQ(studio->rack()[1], limiter);
    EXPECT_EQ(studio->expandedEffect(), std::optional<Uuid>(compressor.id));
    EXPECT_EQ(studio->rackName(), "Custom rack");
    studio->undo();
    EXPECT_EQ(studio->rack()[0].values, changed.values);

    RackEffect eq(EffectKind::parametric);
    studio->setRack({eq});
    save(eq.id, folder.file("eq.json"));
    EXPECT_EQ(proposed, "Parametric EQ-preset.json");
}

TEST_F(EffectPresets, TheJqFormMatchesByteForByte) {
    RackEffect eq(EffectKind::parametric, {{"bands", 3}, {"b0f", 632.5}, {"b1g", -2.25}});
    studio->setRack({eq});
    const std::string path = folder.file("eq.json");
    save(eq.id, path);
    const std::string jqOut = folder.file("jq.json");
    const int status = std::system(("jq -S --indent 2 . '" + path + "' > '" + jqOut + "'").c_str());
    ASSERT_EQ(status, 0);
    EXPECT_EQ(testsupport::readFile(path), testsupport::readFile(jqOut));
}

TEST_F(EffectPresets, RefusedFilesLeaveTheRackAsItWas) {
    RackEffect gate(EffectKind::gate, {{"threshold", -40}});
    RackEffect other(EffectKind::limiter);
    studio->setRack({gate, other});
    const std::string good = folder.file("gate.json");
    save(gate.id, good);
    const std::string slot = encodeSingleEffectPreset(gate);
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = slot;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string limiterSlot = encodeSingleEffectPreset(other);
    const std::string twoSlots = [&] {
        std::string text = slot;
        const std::string effect = text.substr(text.find("{", text.find("\"effects\"")),
                                               text.rfind("]") - text.find("{", text.find("\"effects\"")));
        text.insert(text.rfind("]"), "," + effect);
        return text;
    }();
    const std::string sameType =
        "Could not load effect preset: Choose a single-effect preset of the same type.";
    struct Row {
        const char* name;
        std::string bytes;
        std::string status;
    };
    std::vector<Row> rows = {
        {"version 2", replaced("\"version\": 1", "\"version\": 2"), sameType},
        {"two slots", twoSlots, sameType},
        {"another kind", limiterSlot, sameType},
        {"not JSON", "{\"version\": 1, ", "Could not load effect preset: "},
        {"no effects", "{\"version\": 1, \"name\": \"x\"}", "Could not load effect preset: "},
        {"an id that is no UUID", replaced(gate.id.text(), "../../escape"), "Could not load effect preset: "},
    };
    // One byte over the limit: refused before it is parsed.
    std::string padded = slot;
    padded.resize(67108864, ' ');
    rows.push_back({"64 MiB", padded,
                    "Could not load effect preset: The file could not be read because it is too large."});
    const std::vector<RackEffect> before = studio->rack();
    for (const Row& row : rows) {
        const std::string path = folder.file("refused.json");
        testsupport::writeFile(path, row.bytes);
        studio->setStatus("");
        load(gate.id, path);
        EXPECT_EQ(studio->status().left(int(QString::fromStdString(row.status).size())).toStdString(),
                  row.status)
            << row.name << ": " << studio->status().toStdString();
        EXPECT_EQ(studio->rack(), before) << row.name;
    }
    // A FIFO chosen in the open panel is refused without waiting for a writer.
    const std::string fifo = folder.file("pipe.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    load(gate.id, fifo);
    EXPECT_TRUE(studio->status().startsWith("Could not load effect preset: "))
        << studio->status().toStdString();
    EXPECT_EQ(studio->rack(), before);

    // Exactly at the limit is read.
    std::string atLimit = slot;
    atLimit.resize(67108863, ' ');
    testsupport::writeFile(folder.file("limit.json"), atLimit);
    load(gate.id, folder.file("limit.json"));
    EXPECT_EQ(studio->status(), "Effect preset loaded.");
}

TEST_F(EffectPresets, PlugInSlotsTakeANewIdentityThatTheInspectorFollows) {
    RackEffect vst(EffectKind::vst3);
    vst.vst3 = VST3Descriptor{testsupport::vst3FixtureDir() + "/TqGain.vst3", TQ_GAIN_CLASS, "TqGain",
                              SharedBytes(std::vector<std::uint8_t>{1, 2, 3})};
    studio->setRack({vst});
    studio->setExpandedEffect(vst.id);
    save(vst.id, folder.file("gain.json"));
    EXPECT_EQ(proposed, "TqGain-preset.json");
    load(vst.id, folder.file("gain.json"));
    ASSERT_EQ(studio->rack().size(), 1u);
    EXPECT_NE(studio->rack()[0].id, vst.id);
    EXPECT_EQ(studio->rack()[0].vst3, vst.vst3);
    EXPECT_EQ(studio->expandedEffect(), std::optional<Uuid>(studio->rack()[0].id));
}

TEST_F(EffectPresets, StartingPoints) {
    RackEffect eq(EffectKind::parametric);
    RackEffect limiter(EffectKind::limiter);
    studio->setRack({eq, limiter});
    studio->setSelectedEQBand(5);
    const std::vector<EffectStartingPoint> points = EffectKind(EffectKind::parametric).startingPoints();
    ASSERT_FALSE(points.empty());
    const EffectStartingPoint& point = points.back();
    studio->applyEffectStartingPoint(eq.id, point);
    const RackEffect& applied = studio->rack()[0];
    EXPECT_EQ(applied.values, point.values);
    EXPECT_EQ(applied.id, eq.id);
    const std::vector<int> order = applied.eqBandOrder();
    EXPECT_EQ(studio->selectedEQBand(), order.empty() ? 0 : order.front());
    EXPECT_EQ(studio->rackName(), "Custom rack");
    EXPECT_EQ(studio->status(), "Parametric EQ: " + QString::fromStdString(point.name));
    // A slot that is gone: nothing happens.
    const int revision = studio->rackRevision();
    studio->applyEffectStartingPoint(Uuid::random(), point);
    EXPECT_EQ(studio->rackRevision(), revision);
}

TEST_F(EffectPresets, NamingPrompt) {
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    QString marked;
    for (int i = 0; i < 130; ++i)
        marked += QString("e") + QChar(0x0301);
    dialogs.textAnswers = {QString("   \n "), QString("  Warm bus \n"), marked, std::nullopt};
    EXPECT_EQ(studio->presetName("My Compressor"), std::nullopt);
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].alert.message, "Name your preset");
    EXPECT_EQ(dialogs.prompts[0].alert.informative,
              "Saved presets appear in this tool’s menu in every project.");
    EXPECT_EQ(dialogs.prompts[0].alert.buttons, QStringList({"Save", "Cancel"}));
    EXPECT_EQ(dialogs.prompts[0].initialText, "My Compressor");
    EXPECT_EQ(studio->presetName("x"), std::optional<QString>("Warm bus"));
    const std::optional<QString> cut = studio->presetName("x");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 240) << "120 letters, each with its mark";
    EXPECT_EQ(studio->presetName("x"), std::nullopt);
}

} // namespace
