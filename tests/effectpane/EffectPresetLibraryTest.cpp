// The personal preset library on real folders: what a folder listing yields, the sort order, the
// compatibility rule, saving and using presets through Studio, the file a preset came from, and
// descriptors in presets staying data.
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/VST3Folders.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace tq;
using testsupport::ScratchFolder;

namespace {

PersonalEffectPreset preset(const std::string& name, const RackEffect& effect) {
    PersonalEffectPreset made;
    made.id = Uuid::random();
    made.name = name;
    made.effect = effect;
    return made;
}

std::vector<std::string> names(const std::vector<PersonalEffectPreset>& list) {
    std::vector<std::string> shown;
    for (const PersonalEffectPreset& p : list)
        shown.push_back(p.name);
    return shown;
}

RackEffect vst3(const std::string& classID) {
    RackEffect slot(EffectKind::vst3);
    slot.vst3 = VST3Descriptor{"/usr/lib/vst3/Some.vst3", classID, "Some", {}};
    return slot;
}

RackEffect lv2(std::uint32_t subtype, std::optional<std::string> uri) {
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = RackPluginDescriptor{};
    slot.plugin->name = "Unit";
    slot.plugin->type = 1;
    slot.plugin->subtype = subtype;
    slot.plugin->manufacturer = 3;
    slot.plugin->uri = std::move(uri);
    return slot;
}

TEST(EffectPresetLibraryFolder, ListsOnlyPresetFiles) {
    ScratchFolder scratch("library.");
    const QString folder = QString::fromStdString(scratch.file("Effect Presets"));
    EffectPresetLibrary missing(folder);
    missing.waitForReload();
    EXPECT_TRUE(missing.entries().empty()) << "a folder that does not exist yet";

    EffectPresetLibrary library(folder);
    const PersonalEffectPreset kept = preset("Kept", RackEffect(EffectKind::gate));
    library.save(kept);
    ASSERT_EQ(library.entries().size(), 1u);
    EXPECT_TRUE(QFile::exists(folder + "/" + QString::fromStdString(kept.id.text()) + ".json"));
    const std::string text = encodePersonalEffectPreset(preset("Other", RackEffect(EffectKind::gate)));
    const std::string base = folder.toStdString() + "/";
    testsupport::writeFile(base + "capitals.JSON", text);
    testsupport::writeFile(base + "notes.txt", text);
    testsupport::writeFile(base + "not-a-preset.json", "{\"id\": 1}");
    std::string huge = text;
    huge.resize(67108864, ' ');
    testsupport::writeFile(base + "huge.json", huge);
    ASSERT_EQ(::mkfifo((base + "pipe.json").c_str(), 0600), 0);
    QDir(folder).mkpath("Removed");
    testsupport::writeFile(base + "Removed/old.json", text);
    QDir(folder).mkpath("folder.json");
    library.reload();
    library.waitForReload();
    ASSERT_EQ(library.entries().size(), 1u) << "skipped silently, without waiting on the FIFO";
    EXPECT_EQ(library.entries()[0].name, "Kept");
    EXPECT_EQ(library.entries()[0].file, base + kept.id.text() + ".json");

    // One byte less than 64 MiB is still read.
    huge.resize(67108863);
    testsupport::writeFile(base + "huge.json", huge);
    library.reload();
    library.waitForReload();
    EXPECT_EQ(library.entries().size(), 2u);
}

TEST(EffectPresetLibraryFolder, ReadOffTheMainThreadOnlyInsideTheFolderAndKeptWhileUnchanged) {
    ScratchFolder scratch("library.");
    const QString folder = QString::fromStdString(scratch.file("Effect Presets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string base = folder.toStdString() + "/";
    const RackEffect gate(EffectKind::gate);
    testsupport::writeFile(base + "kept.json", encodePersonalEffectPreset(preset("Kept", gate)));
    // A flat array of zeros of 60 MiB: no preset, refused at its first token.
    std::string zeros = "[0";
    zeros.reserve(60u << 20);
    while (zeros.size() < (60u << 20) - 1)
        zeros += ",0";
    zeros += "]";
    testsupport::writeFile(base + "zeros.json", zeros);
    // Links out of the folder, one to a real preset: neither is followed.
    testsupport::writeFile(scratch.file("outside.json"), encodePersonalEffectPreset(preset("Outside", gate)));
    ASSERT_EQ(::symlink(scratch.file("outside.json").c_str(), (base + "link.json").c_str()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", (base + "passwd.json").c_str()), 0);
    // Members a preset does not have are skipped, however large.
    nlohmann::json padded = nlohmann::json::parse(encodePersonalEffectPreset(preset("Padded", gate)));
    padded["padding"] = std::vector<int>(1000, 7);
    testsupport::writeFile(base + "padded.json", padded.dump());

    // The window's event loop answers while the folder is read: the library is made at once, with
    // nothing read yet, and its listing lands later through the loop.
    EffectPresetLibrary library(folder);
    EXPECT_TRUE(library.reloading());
    EXPECT_TRUE(library.entries().empty());
    bool landed = false;
    QObject::connect(&library, &EffectPresetLibrary::changed, [&] { landed = true; });
    QElapsedTimer waited;
    waited.start();
    while (!landed && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(landed);
    EXPECT_FALSE(library.reloading());
    std::vector<std::string> found = names(library.entries());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, std::vector<std::string>({"Kept", "Padded"}));

    // A file changed since is read again; the others keep what they decoded.
    testsupport::writeFile(base + "kept.json", encodePersonalEffectPreset(preset("Changed", gate)));
    ASSERT_TRUE(QFile::remove(folder + "/padded.json"));
    library.reload();
    library.waitForReload();
    EXPECT_EQ(names(library.entries()), std::vector<std::string>({"Changed"}));
}

TEST(EffectPresetLibraryOrder, NamesSortAsFileManagersSortThem) {
    ScratchFolder scratch("library.");
    EffectPresetLibrary library(QString::fromStdString(scratch.path()));
    const RackEffect compressor(EffectKind::compressor);
    for (const char* name : {"Vocal 10", "vocal 2", "Bass", "Vocal 10"})
        library.save(preset(name, compressor));
    library.save(preset("Aaa", RackEffect(EffectKind::limiter)));
    const std::vector<PersonalEffectPreset> sorted = library.matching(compressor);
    EXPECT_EQ(names(sorted), std::vector<std::string>({"Bass", "vocal 2", "Vocal 10", "Vocal 10"}));
    // Equal names keep the listing order.
    std::vector<std::string> listed;
    for (const PersonalEffectPreset& p : library.entries())
        if (p.name == "Vocal 10") listed.push_back(p.id.text());
    EXPECT_EQ(sorted[2].id.text(), listed[0]);
    EXPECT_EQ(sorted[3].id.text(), listed[1]);
    EXPECT_EQ(names(library.matching(RackEffect(EffectKind::limiter))), std::vector<std::string>({"Aaa"}));
}

TEST(EffectPresetLibraryCompatible, Table) {
    struct Row {
        const char* what;
        RackEffect a;
        RackEffect b;
        bool fits;
    };
    const std::vector<Row> rows = {
        {"same built-in kind", RackEffect(EffectKind::compressor),
         RackEffect(EffectKind::compressor, {{"ratio", 9}}), true},
        {"other built-in kind", RackEffect(EffectKind::compressor), RackEffect(EffectKind::limiter), false},
        {"same VST3 class", vst3("A1"), vst3("A1"), true},
        {"other VST3 class", vst3("A1"), vst3("B2"), false},
        {"VST3 without descriptor", vst3("A1"), RackEffect(EffectKind::vst3), false},
        {"same LV2 codes and URI", lv2(2, "urn:a"), lv2(2, "urn:a"), true},
        {"same codes, one URI unknown", lv2(2, "urn:a"), lv2(2, std::nullopt), true},
        {"same codes, other URI", lv2(2, "urn:a"), lv2(2, "urn:b"), false},
        {"other LV2 codes", lv2(2, std::nullopt), lv2(5, std::nullopt), false},
        {"LV2 without descriptor", lv2(2, std::nullopt), RackEffect(EffectKind::audioUnit), false},
        {"VST3 and LV2", vst3("A1"), lv2(2, std::nullopt), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(EffectPresetLibrary::compatible(row.a, row.b), row.fits) << row.what;
        EXPECT_EQ(EffectPresetLibrary::compatible(row.b, row.a), row.fits) << row.what << " (swapped)";
    }
}

TEST(EffectPresetLibraryFiles, RenameAndRemoveActOnTheFileThePresetCameFrom) {
    ScratchFolder scratch("library.");
    const QString folder = QString::fromStdString(scratch.path());
    EffectPresetLibrary library(folder);
    const PersonalEffectPreset original = preset("Original", RackEffect(EffectKind::gate));
    library.save(original);
    // A copy of the file under another name: the same id, a file of its own.
    const std::string copy = scratch.file("copy of preset.json");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(library.entries()[0].file), QString::fromStdString(copy)));
    library.reload();
    library.waitForReload();
    ASSERT_EQ(library.entries().size(), 2u);
    const auto copied = std::find_if(library.entries().begin(), library.entries().end(),
                                     [&](const PersonalEffectPreset& p) { return p.file == copy; });
    ASSERT_NE(copied, library.entries().end());

    PersonalEffectPreset renamed = *copied;
    renamed.name = "Renamed copy";
    library.save(renamed);
    EXPECT_EQ(scratch.entries(),
              std::vector<std::string>({original.id.text() + ".json", "copy of preset.json"}))
        << "no second file";
    EXPECT_EQ(decodePersonalEffectPreset(testsupport::readFile(copy)).name, "Renamed copy");
    EXPECT_EQ(
        decodePersonalEffectPreset(testsupport::readFile(scratch.file(original.id.text() + ".json"))).name,
        "Original");

    const auto renamedEntry = std::find_if(library.entries().begin(), library.entries().end(),
                                           [&](const PersonalEffectPreset& p) { return p.file == copy; });
    ASSERT_NE(renamedEntry, library.entries().end());
    library.remove(*renamedEntry);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
    EXPECT_TRUE(QFile::exists(folder + "/" + QString::fromStdString(original.id.text()) + ".json"))
        << "the other file of that id stays";
    const QStringList removed = QDir(folder + "/Removed").entryList(QDir::Files);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_TRUE(Uuid::parse(removed[0].chopped(5).toStdString())) << removed[0].toStdString();
    ASSERT_EQ(library.entries().size(), 1u);
    EXPECT_EQ(library.entries()[0].name, "Original");

    // A file gone by other means: the move error, and nothing else moves.
    const PersonalEffectPreset left = library.entries()[0];
    ASSERT_TRUE(QFile::remove(QString::fromStdString(left.file)));
    EXPECT_THROW(library.remove(left), PluginError);
    EXPECT_EQ(QDir(folder + "/Removed").entryList(QDir::Files).size(), 1);
}

class PersonalPresets : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        open(clip(1, 1000, 0.1f));
        EffectPresetLibrary& library = EffectPresetLibrary::shared();
        QDir(library.folder()).removeRecursively();
        library.reload();
        library.waitForReload();
    }
};

TEST_F(PersonalPresets, SavedFromOneSlotOfferedToItsKindAndUsedInAnother) {
    EffectPresetLibrary& library = EffectPresetLibrary::shared();
    EXPECT_TRUE(library.folder().endsWith("/Tonquill/Effect Presets"));
    EXPECT_TRUE(library.folder().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    RackEffect compressor(EffectKind::compressor, {{"ratio", 6}});
    RackEffect other(EffectKind::compressor);
    other.enabled = false;
    RackEffect limiter(EffectKind::limiter);
    studio->setRack({compressor, other, limiter});
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    dialogs.textAnswers = {QString("Punchy")};
    studio->savePersonalEffectPreset(compressor.id);
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].initialText, "My Compressor");
    EXPECT_EQ(studio->status(), "Saved Punchy to this effect’s menu.");
    ASSERT_EQ(library.entries().size(), 1u);
    EXPECT_EQ(names(library.matching(other)), std::vector<std::string>({"Punchy"}));
    EXPECT_TRUE(library.matching(limiter).empty());

    // Used on the switched-off slot: its values, its identity, still off.
    studio->usePersonalEffectPreset(other.id, library.entries()[0]);
    EXPECT_EQ(studio->rack()[1].values.at("ratio"), 6);
    EXPECT_EQ(studio->rack()[1].id, other.id);
    EXPECT_FALSE(studio->rack()[1].enabled);
    EXPECT_EQ(studio->expandedEffect(), std::optional<Uuid>(other.id));
    EXPECT_EQ(studio->status(), "Loaded Punchy.");
    // Not on a slot it does not fit.
    const int revision = studio->rackRevision();
    studio->usePersonalEffectPreset(limiter.id, library.entries()[0]);
    EXPECT_EQ(studio->rackRevision(), revision);

    // Cancelled or blank names save nothing.
    dialogs.textAnswers = {QString("   ")};
    studio->savePersonalEffectPreset(compressor.id);
    EXPECT_EQ(library.entries().size(), 1u);
}

TEST_F(PersonalPresets, AForeignBundleStaysData) {
    // A preset naming a VST3 bundle outside the VST3 folders fits a slot of the same class and is
    // put in the slot as data, under a new identity; loading it would be refused.
    RackEffect slot = vst3("7451E001000000010000000200000003");
    studio->setRack({slot});
    RackEffect foreign = slot;
    foreign.vst3->path = "/tmp/elsewhere/Evil.vst3";
    PersonalEffectPreset entry = preset("Foreign", foreign);
    studio->usePersonalEffectPreset(slot.id, entry);
    ASSERT_EQ(studio->rack().size(), 1u);
    EXPECT_NE(studio->rack()[0].id, slot.id);
    EXPECT_EQ(studio->rack()[0].vst3->path, "/tmp/elsewhere/Evil.vst3");
    EXPECT_EQ(studio->expandedEffect(), std::optional<Uuid>(studio->rack()[0].id));
    const std::vector<VSTCatalogEntry> catalogue = {
        {"/tmp/elsewhere/Evil.vst3", VST3Class{"Evil", slot.vst3->classID, std::nullopt, std::nullopt}}};
    EXPECT_THROW(checkInstalledVST3(*studio->rack()[0].vst3, catalogue), PluginError);
}

TEST(EffectPresetReaders, HostileInput) {
    const std::string good = encodePersonalEffectPreset(preset("Fine", RackEffect(EffectKind::gate)));
    const std::string single = encodeSingleEffectPreset(RackEffect(EffectKind::gate));
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"not an object", "[1, 2, 3]"},
        {"id traversal", "{\"id\":\"../../../etc/passwd\",\"name\":\"x\",\"effect\":{}}"},
        {"id of the wrong type", "{\"id\":5,\"name\":\"x\",\"effect\":{}}"},
        {"no effect", "{\"id\":\"" + Uuid::random().text() + "\",\"name\":\"x\"}"},
        {"unknown kind", std::string(good).replace(good.find("Noise gate"), 10, "Noise Gate")},
        {"huge number",
         std::string(good).replace(good.find("\"values\":{}"), 11, "\"values\":{\"a\":1e999}")},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
        {"invalid UTF-8", "{\"id\":\"\xff\xfe\",\"name\":\"\xc3\",\"effect\":{}}"},
        {"bad state", std::string(single).replace(
                          single.find("\"enabled\""), 0,
                          "\"vst3\":{\"path\":\"p\",\"classID\":\"c\",\"name\":\"n\",\"state\":\"!!!\"},")},
    };
    for (const auto& [what, bytes] : rows) {
        EXPECT_THROW(decodePersonalEffectPreset(bytes), PluginError) << what;
        EXPECT_THROW(decodeSingleEffectPreset(bytes, EffectKind::gate), PluginError) << what;
    }
    // A lower-case id is a UUID too, and is written back in the standard form.
    std::string lower = good;
    const PersonalEffectPreset read = decodePersonalEffectPreset(good);
    std::string idText = read.id.text();
    for (char& c : idText)
        c = char(std::tolower(c));
    lower.replace(lower.find(read.id.text()), idText.size(), idText);
    EXPECT_EQ(decodePersonalEffectPreset(lower).id, read.id);
}

} // namespace
