// The rack preview and its bypass, the built-in racks, slot moves, rack files and the per-document
// racks, on built-in effects.
#include "StudioRackTestSupport.hpp"

#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "tests/support/TestSupport.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace tq;
using racktest::RackFixture;
using racktest::tones;
using racktest::waitUntil;

namespace {

class StudioRack : public RackFixture {
  protected:
    void preview() {
        studio->renderRack(false);
        settle();
        ASSERT_TRUE(studio->previewEnabled()) << studio->status().toStdString();
    }
    std::vector<EffectKind> kinds() const {
        std::vector<EffectKind> result;
        for (const RackEffect& effect : studio->rack())
            result.push_back(effect.kind);
        return result;
    }
    testsupport::ScratchFolder scratch{"tq-rack."};
};

TEST_F(StudioRack, TogglePreviewNeedsAPreviewAndAnIdleStudioWithoutCompare) {
    open(tones(1));
    studio->setStatus("before");
    const int revision = studio->revision();
    studio->togglePreview();
    EXPECT_EQ(studio->revision(), revision);
    EXPECT_EQ(studio->status(), "before");

    studio->preset("Slapback");
    studio->setRackTail(true);
    preview();
    // The delay earns the tail: the preview is 3 s longer than the edited audio.
    EXPECT_NEAR(studio->clip().duration(), 4.0, 1e-9);
    EXPECT_EQ(studio->status(), "PREVIEW · Press Play. Apply commits the chain and clears the rack.");
    studio->setPlayhead(3.5);

    studio->setStatus("before");
    const int shown = studio->revision();
    studio->setBusy(true);
    studio->togglePreview();
    studio->setBusy(false);
    studio->setCompare(true);
    studio->togglePreview();
    studio->setCompare(false);
    EXPECT_TRUE(studio->previewEnabled());
    EXPECT_EQ(studio->revision(), shown);
    EXPECT_EQ(studio->status(), "before");

    // Bypass lands the play head on the end of the shorter edited audio; two toggles add 2.
    studio->togglePreview();
    EXPECT_FALSE(studio->previewEnabled());
    EXPECT_EQ(studio->playhead(), 1.0);
    EXPECT_EQ(studio->status(), "BYPASS · Hearing the edited audio without the preview rack.");
    studio->togglePreview();
    EXPECT_TRUE(studio->previewEnabled());
    EXPECT_EQ(studio->revision(), shown + 2);
    EXPECT_EQ(studio->status(), "PREVIEW · Rack enabled, not yet applied.");

    // Invalidating a bypassed preview counts a revision; without a preview nothing changes.
    studio->togglePreview();
    const int bypassed = studio->revision();
    studio->invalidatePreview();
    EXPECT_FALSE(studio->previewClip());
    EXPECT_EQ(studio->revision(), bypassed + 1);
    studio->invalidatePreview();
    EXPECT_EQ(studio->revision(), bypassed + 1);
}

TEST_F(StudioRack, BuiltInRacks) {
    using K = EffectKind;
    struct Case {
        QString name;
        std::vector<EffectKind> kinds;
    };
    const std::vector<Case> cases = {
        {"Clean voice", {K::highpass, K::compressor, K::limiter}},
        {"Warm room", {K::eq, K::reverb, K::limiter}},
        {"Slapback", {K::delay, K::limiter}},
        {"Gentle master", {K::eq, K::compressor, K::limiter}},
        {"Multiband master", {K::parametric, K::multiband, K::limiter}},
        {"Empty rack", {}},
        {"Something else", {}},
    };
    for (const Case& c : cases) {
        studio->setRackBypassed(true);
        studio->preset(c.name);
        EXPECT_EQ(kinds(), c.kinds) << c.name.toStdString();
        EXPECT_EQ(studio->rackName(), c.name);
        EXPECT_FALSE(studio->rackBypassed());
        EXPECT_EQ(studio->status(), c.name + " rack loaded. Play to adjust effects live.");
        if (!c.kinds.empty()) {
            EXPECT_TRUE(studio->rack().back().values.empty());
        }
    }
    studio->preset("Warm room");
    EXPECT_EQ(studio->rack()[0].values, (ParameterValues{{"low", 2}, {"high", -2}}));
    EXPECT_EQ(studio->rack()[1].values, (ParameterValues{{"decay", 1.4}, {"mix", 20}}));
    studio->preset("Gentle master");
    EXPECT_EQ(studio->rack()[1].values, (ParameterValues{{"threshold", -12}, {"ratio", 2}, {"attack", 30}}));
    EXPECT_NE(studio->rack()[0].id, studio->rack()[1].id);

    studio->setRackTail(true);
    studio->setExpandedEffect(studio->rack()[0].id);
    studio->setStatus("kept");
    studio->clearRack();
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(studio->rackName(), "Empty rack");
    EXPECT_FALSE(studio->rackTail());
    EXPECT_FALSE(studio->expandedEffect());
    EXPECT_EQ(studio->status(), "kept");
}

TEST_F(StudioRack, MoveEffectExchangesTwoSlotsWithinTheRack) {
    open(tones(0.5));
    studio->preset("Clean voice");
    const std::vector<RackEffect> start = studio->rack();
    struct Case {
        int slot, offset;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {0, -1, {0, 1, 2}}, {2, 1, {0, 1, 2}}, {0, 3, {0, 1, 2}},
        {0, 1, {1, 0, 2}},  {0, 2, {2, 1, 0}}, {2, -1, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        studio->setRack(start);
        studio->renderRack(false);
        settle();
        studio->moveEffect(start[std::size_t(c.slot)].id, c.offset);
        std::vector<RackEffect> expected;
        for (int index : c.order)
            expected.push_back(start[std::size_t(index)]);
        EXPECT_EQ(studio->rack(), expected) << c.slot << " by " << c.offset;
        // Only a real move drops the preview.
        EXPECT_EQ(studio->previewEnabled(), c.order == std::vector<int>({0, 1, 2}))
            << c.slot << " by " << c.offset << ": " << studio->status().toStdString();
    }
    studio->moveEffect(Uuid::random(), 1);
    EXPECT_EQ(studio->rack().size(), 3u);
}

TEST_F(StudioRack, SavedRackFilesAreCanonicalJsonAndReadBack) {
    open(tones(0.5));
    studio->preset("Gentle master");
    studio->setRackName("Voice · “quoted”");
    const std::string path = scratch.path() + "/rack.json";
    dialogs.saveAnswers.push_back(QString::fromStdString(path));
    studio->saveRack();
    ASSERT_EQ(studio->status(), "Effects preset saved.");
    ASSERT_EQ(dialogs.panels.back().suggestedName, "Lorvane-Brindlewick-rack-effects.json");
    const std::string written = testsupport::readFile(path);
    const auto jq = testsupport::runProcess({"jq", "-S", ".", path});
    ASSERT_EQ(jq.exitCode, 0) << jq.error;
    EXPECT_EQ(written, jq.output);
    EXPECT_LT(written.find("\"effects\""), written.find("\"name\""));
    EXPECT_LT(written.find("\"name\""), written.find("\"version\""));

    const std::vector<RackEffect> saved = studio->rack();
    studio->clearRack();
    studio->setRackBypassed(true);
    studio->setRackTail(true);
    dialogs.openAnswers.push_back({QString::fromStdString(path)});
    studio->loadRack();
    EXPECT_EQ(studio->status(), "Effects preset loaded.");
    ASSERT_EQ(studio->rack().size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(studio->rack()[i].kind, saved[i].kind);
        EXPECT_EQ(studio->rack()[i].values, saved[i].values);
        // Loading never reuses the file's identities.
        EXPECT_NE(studio->rack()[i].id, saved[i].id);
    }
    EXPECT_EQ(studio->rackName(), "Voice · “quoted”");
    EXPECT_FALSE(studio->rackBypassed());
    EXPECT_TRUE(studio->rackTail());
    const Uuid first = studio->rack()[0].id;
    dialogs.openAnswers.push_back({QString::fromStdString(path)});
    studio->loadRack();
    EXPECT_NE(studio->rack()[0].id, first);
}

TEST_F(StudioRack, RackFileLimitsAndDamagedFiles) {
    open(tones(0.5));
    const auto rackText = [](int count, std::optional<int> version) {
        RackPreset preset;
        preset.name = "Many";
        for (int i = 0; i < count; ++i)
            preset.effects.emplace_back(EffectKind::limiter);
        nlohmann::json object = encodeJson(preset);
        if (version)
            object["version"] = *version;
        else
            object.erase("version");
        return object.dump();
    };
    // A valid rack padded with spaces to an exact size (sparse files need no real bytes but the
    // last ones).
    const auto padded = [&](const std::string& path, std::int64_t size) {
        const std::string text = rackText(1, 1);
        std::filesystem::resize_file(path, 0);
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::resize_file(path, std::uintmax_t(size));
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Replace the zero bytes of the hole with spaces only where it matters: JSON allows none.
        file.seekp(std::streamoff(text.size()));
        const std::string spaces(1 << 20, ' ');
        for (std::int64_t at = std::int64_t(text.size()); at < size; at += std::int64_t(spaces.size()))
            file.write(spaces.data(),
                       std::streamsize(std::min<std::int64_t>(std::int64_t(spaces.size()), size - at)));
    };
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        bool loads;
        std::string message;
    };
    const std::string corrupt =
        "The file could not be read because it is damaged or not in a format that can be read.";
    const std::vector<Case> cases = {
        {"largest", [&](const std::string& p) { padded(p, 67108863); }, true, ""},
        {"too large", [&](const std::string& p) { padded(p, 67108864); }, false,
         "The file could not be read because it is too large."},
        {"12 slots", [&](const std::string& p) { testsupport::writeFile(p, rackText(12, 1)); }, true, ""},
        {"13 slots", [&](const std::string& p) { testsupport::writeFile(p, rackText(13, 1)); }, false,
         corrupt},
        {"version 2", [&](const std::string& p) { testsupport::writeFile(p, rackText(1, 2)); }, false,
         corrupt},
        {"no version", [&](const std::string& p) { testsupport::writeFile(p, rackText(1, std::nullopt)); },
         false, ""},
        {"not JSON", [&](const std::string& p) { testsupport::writeFile(p, "{\"effects\": ["); }, false, ""},
        {"missing", [&](const std::string& p) { std::filesystem::remove(p); }, false,
         "The file could not be opened because there is no such file."},
        {"FIFO",
         [&](const std::string& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         false, "The file could not be read."},
    };
    for (const Case& c : cases) {
        const std::string path = scratch.path() + "/case.json";
        testsupport::writeFile(path, "");
        c.make(path);
        studio->preset("Slapback");
        dialogs.openAnswers.push_back({QString::fromStdString(path)});
        studio->loadRack();
        if (c.loads) {
            EXPECT_EQ(studio->status(), "Effects preset loaded.") << c.name;
            EXPECT_EQ(studio->rackName(), "Many") << c.name;
        } else {
            EXPECT_TRUE(studio->status().startsWith("Could not open preset: ")) << c.name;
            if (!c.message.empty()) {
                EXPECT_EQ(studio->status(), QString::fromStdString("Could not open preset: " + c.message))
                    << c.name;
            }
            EXPECT_EQ(studio->rackName(), "Slapback") << c.name;
            EXPECT_EQ(studio->rack().size(), 2u) << c.name;
        }
        std::filesystem::remove(path);
    }
    // Cancelling changes nothing, not even the status.
    studio->setStatus("idle");
    studio->loadRack();
    studio->saveRack();
    EXPECT_EQ(studio->status(), "idle");
}

TEST_F(StudioRack, LoadingARackIsOneSettingsStepThatUndoReverts) {
    open(tones(0.5));
    studio->preset("Clean voice");
    const std::vector<RackEffect> before = studio->rack();
    studio->setRackBypassed(true);
    RackPreset preset;
    preset.name = "Loaded";
    preset.effects = {RackEffect(EffectKind::delay), RackEffect(EffectKind::reverb)};
    const std::string path = scratch.path() + "/loaded.json";
    testsupport::writeFile(path, encodeJson(preset).dump());
    const std::size_t steps = studio->active().history.size();
    dialogs.openAnswers.push_back({QString::fromStdString(path)});
    studio->loadRack();
    ASSERT_EQ(studio->active().history.size(), steps + 1);
    EXPECT_TRUE(studio->active().history.back().isSettings());
    studio->undo();
    EXPECT_EQ(studio->rack(), before);
    EXPECT_EQ(studio->rackName(), "Clean voice");
    EXPECT_TRUE(studio->rackBypassed());
    studio->redo();
    EXPECT_EQ(studio->rackName(), "Loaded");
    EXPECT_EQ(studio->rack().size(), 2u);
}

TEST_F(StudioRack, EachDocumentKeepsItsOwnRack) {
    open(tones(0.5), "a.wav");
    // A new document starts from the never-seen rack.
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(studio->rackName(), "Empty rack");
    EXPECT_TRUE(studio->liveRackEnabled());
    studio->preset("Warm room");
    studio->moveEffect(studio->rack()[0].id, 1);
    studio->setRackBypassed(true);
    studio->setRackTail(true);
    studio->setLiveRackEnabled(false);
    studio->setExpandedEffect(studio->rack()[1].id);
    studio->setLastAppliedRack({RackEffect(EffectKind::gate)});
    const DocumentRackState a{studio->rack(),           studio->rackName(),       true, true, false,
                              studio->expandedEffect(), studio->lastAppliedRack()};

    open(tones(0.5), "b.wav");
    EXPECT_EQ(studio->rackOwner(), studio->active().id);
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_TRUE(studio->liveRackEnabled());
    EXPECT_FALSE(studio->rackBypassed());
    EXPECT_TRUE(studio->lastAppliedRack().empty());
    studio->preset("Slapback");
    const std::vector<RackEffect> b = studio->rack();

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(studio->choose(0, true));
        const DocumentRackState shown{
            studio->rack(),           studio->rackName(),        studio->rackBypassed(),
            studio->rackTail(),       studio->liveRackEnabled(), studio->expandedEffect(),
            studio->lastAppliedRack()};
        EXPECT_EQ(shown, a);
        ASSERT_TRUE(studio->choose(1, true));
        EXPECT_EQ(studio->rack(), b);
        EXPECT_EQ(studio->rackName(), "Slapback");
        EXPECT_FALSE(studio->rackTail());
    }
    // The switch itself leaves no settings step behind.
    for (const Session& document : studio->sessions())
        for (const EditState& step : document.history)
            EXPECT_FALSE(step.isSettings());

    // A rack whose plug-in state cannot be captured keeps the document where it is.
    studio->setRack({RackEffect(EffectKind::audioUnit)});
    EXPECT_FALSE(studio->choose(0, true));
    EXPECT_EQ(studio->current(), 1);
    EXPECT_EQ(studio->status(),
              "Cannot switch files: could not preserve plug-in settings. Missing plug-in state.");
    EXPECT_EQ(studio->rack().size(), 1u);
}

} // namespace
