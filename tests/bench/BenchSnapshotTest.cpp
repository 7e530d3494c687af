// Bench snapshots: validation counted in graphemes, the JSON and property-list forms checked by
// plistutil and plistlib, and projects written by plistlib opened through Studio.
#include "main/bench/BenchSnapshot.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/documents/Project.hpp"
#include "main/studio/Studio.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tq;
using namespace testsupport;
using json = nlohmann::ordered_json;

namespace {

const std::string kTool = testsupport::sourceDir() + "/tests/documents/plist_tool.py";

std::string failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

QString repeated(const QString& grapheme, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += grapheme;
    return text;
}

TEST(BenchSnapshotTest, ValidateCountsGraphemesEffectsAndDescriptors) {
    const QString graphemes[] = {
        QStringLiteral("a"),
        QStringLiteral("e\u0301\u0323"),                              // combining marks
        QStringLiteral("\U0001F1EB\U0001F1F7"),                       // a flag
        QStringLiteral("\U0001F469\u200D\U0001F467\u200D\U0001F466"), // a ZWJ family
    };
    for (const QString& grapheme : graphemes) {
        SCOPED_TRACE(grapheme.toStdString());
        BenchSnapshot snapshot;
        snapshot.name = repeated(grapheme, 120);
        EXPECT_EQ(graphemeCount(snapshot.name), 120);
        EXPECT_NO_THROW(snapshot.validate());
        snapshot.name += grapheme;
        EXPECT_EQ(failure([&] { snapshot.validate(); }), "Invalid comparison snapshot");
        // Shortening cuts between graphemes and ends in an ellipsis.
        const QString shortened = graphemePrefix(snapshot.name, 120);
        EXPECT_EQ(graphemeCount(shortened), 120);
        EXPECT_TRUE(shortened.endsWith(grapheme + QStringLiteral("…")));
    }

    BenchSnapshot snapshot;
    snapshot.effects.assign(12, RackEffect(EffectKind::delay));
    EXPECT_NO_THROW(snapshot.validate());
    snapshot.effects.push_back(RackEffect(EffectKind::delay));
    EXPECT_EQ(failure([&] { snapshot.validate(); }), "Invalid comparison snapshot");

    // The third slot's own message, whatever follows it.
    snapshot.effects.pop_back();
    RackEffect badPlugin(EffectKind::audioUnit);
    badPlugin.plugin = RackPluginDescriptor{};
    snapshot.effects[2] = badPlugin;
    RackEffect badVST(EffectKind::vst3);
    badVST.vst3 = VST3Descriptor{"/nowhere/x.dll", "nothex", "X", {}};
    snapshot.effects[5] = badVST;
    EXPECT_EQ(failure([&] { snapshot.validate(); }), "Invalid or oversized plug-in state.");
    snapshot.effects[2] = RackEffect(EffectKind::delay);
    EXPECT_EQ(failure([&] { snapshot.validate(); }), "Invalid VST3 rack state.");
}

TEST(BenchSnapshotTest, JsonRoundTripAndStrictRecords) {
    BenchSnapshot snapshot;
    snapshot.name = QStringLiteral("Version 1 · Vocal chain");
    snapshot.effects = {RackEffect(EffectKind::eq, {{"low", 3}}), RackEffect(EffectKind::limiter)};
    snapshot.effects[1].enabled = false;
    snapshot.bypassed = true;
    const nlohmann::json coded = benchSnapshotJson(snapshot);
    std::vector<std::string> keys;
    for (const auto& [key, value] : coded.items())
        keys.push_back(key);
    EXPECT_EQ(coded["id"], snapshot.id.text());
    EXPECT_EQ(benchSnapshotFromJson(nlohmann::json::parse(coded.dump())), snapshot);

    for (const char* key : {"id", "name", "effects", "bypassed"}) {
        nlohmann::json lacking = coded;
        lacking.erase(key);
        EXPECT_THROW(benchSnapshotFromJson(lacking), PluginError) << key;
    }
    nlohmann::json wrong = coded;
    wrong["bypassed"] = "yes";
    EXPECT_THROW(benchSnapshotFromJson(wrong), PluginError);
    wrong = coded;
    wrong["id"] = "not-a-uuid";
    EXPECT_THROW(benchSnapshotFromJson(wrong), PluginError);
}

class BenchProjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        studio.timer()->stop();
        studio.setRecents(recents);
    }
    void writeWithPlistlib(const std::string& file, const json& contents) {
        const std::string contentsFile = folder.path() + "/contents.json";
        writeFile(contentsFile, contents.dump());
        const ProcessResult result = runProcess({"python3", kTool, "write", file, contentsFile});
        ASSERT_EQ(result.exitCode, 0) << result.error;
    }
    static json project(int snapshots) {
        json contents = {{"name", "Take"},
                         {"rate", {{"$real", 48000.0}}},
                         {"original", json::array({json::array({{{"$real", 0.25}}, {{"$real", -0.25}}})})},
                         {"edited", json::array({json::array({{{"$real", 0.25}}, {{"$real", -0.25}}})})},
                         {"bench", json::array()}};
        for (int i = 1; i <= snapshots; ++i)
            contents["bench"].push_back(
                {{"id", "4c3e1d2a-0000-4000-8000-00000000000" + std::to_string(i)},
                 {"name", "Version " + std::to_string(i)},
                 {"effects", json::array({{{"id", "4C3E1D2A-0000-4000-8000-0000000000A0"},
                                           {"kind", "Delay"},
                                           {"enabled", true},
                                           {"values", json::object()}}})},
                 {"bypassed", i % 2 == 0}});
        return contents;
    }
    QUrl url(const std::string& name) {
        return QUrl::fromLocalFile(QString::fromStdString(folder.path() + "/" + name));
    }

    ScratchFolder folder{"tq-bench-project."};
    std::shared_ptr<RecentItems> recents = std::make_shared<RecentItems>(nullptr);
    Studio studio;
};

TEST_F(BenchProjectTest, ProjectsWrittenByPlistlibOpenOrAreRefusedWhole) {
    writeWithPlistlib(folder.path() + "/four.brdlwk", project(4));
    studio.openProject(url("four.brdlwk"));
    ASSERT_TRUE(awaitIdle(studio, std::chrono::seconds(60), std::chrono::milliseconds(10)));
    ASSERT_EQ(studio.sessions().size(), 1u) << studio.status().toStdString();
    ASSERT_EQ(studio.active().bench.size(), 4u);
    EXPECT_EQ(studio.active().bench[1].name, QStringLiteral("Version 2"));
    EXPECT_TRUE(studio.active().bench[1].bypassed);
    EXPECT_EQ(studio.active().bench[0].effects[0].kind, EffectKind::delay);
    const size_t recorded = recents->items().size();

    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::string status;
    };
    const Case cases[] = {
        {"five", [](json& p) { p = project(5); }, "Could not open session: Too many comparison snapshots"},
        {"no bypassed", [](json& p) { p["bench"][0].erase("bypassed"); }, ""},
        {"long name", [](json& p) { p["bench"][2]["name"] = std::string(121, 'x'); },
         "Could not open session: Invalid comparison snapshot"},
        // Validation comes first: five snapshots, one of them invalid, report the invalid one.
        {"five with a bad one",
         [](json& p) {
             p = project(5);
             p["bench"][4]["effects"] = json::array();
             for (int i = 0; i < 13; ++i)
                 p["bench"][4]["effects"].push_back(p["bench"][0]["effects"][0]);
         },
         "Could not open session: Invalid comparison snapshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json contents = project(4);
        c.change(contents);
        writeWithPlistlib(folder.path() + "/refused.brdlwk", contents);
        studio.openProject(url("refused.brdlwk"));
        ASSERT_TRUE(awaitIdle(studio, std::chrono::seconds(60), std::chrono::milliseconds(10)));
        if (!c.status.empty())
            EXPECT_EQ(studio.status().toStdString(), c.status);
        else
            EXPECT_TRUE(studio.status().startsWith(QStringLiteral("Could not open session: ")));
        EXPECT_EQ(studio.sessions().size(), 1u);
        EXPECT_EQ(recents->items().size(), recorded);
    }
}

TEST_F(BenchProjectTest, SavedSnapshotsReadByPlistutilAndPlistlib) {
    BenchSnapshot snapshot;
    snapshot.name = QStringLiteral("Version 1 · Vocal chain");
    snapshot.effects = {RackEffect(EffectKind::delay)};
    Project saved;
    saved.name = QStringLiteral("Take");
    saved.rate = 48000;
    saved.original = saved.edited = {std::make_shared<const Samples>(Samples{0.25f, -0.25f})};
    saved.bench = std::vector<BenchSnapshot>{snapshot};
    const std::string file = folder.path() + "/saved.brdlwk";
    saved.write(file);

    const ProcessResult dumped = runProcess({"python3", kTool, "dump", file});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.error;
    const json value = json::parse(dumped.output);
    ASSERT_EQ(value["bench"].size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, item] : value["bench"][0].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "effects", "bypassed"}));
    EXPECT_EQ(value["bench"][0]["id"], snapshot.id.text());
    EXPECT_EQ(QString::fromStdString(value["bench"][0]["id"]).toUpper().toStdString(), snapshot.id.text());
    EXPECT_EQ(value["bench"][0]["name"], "Version 1 · Vocal chain");
    EXPECT_EQ(value["bench"][0]["bypassed"], false);

    const ProcessResult xml = runProcess({"plistutil", "-i", file, "-f", "xml"});
    ASSERT_EQ(xml.exitCode, 0) << xml.error;
    const size_t id = xml.output.find("<key>id</key>");
    const size_t name = xml.output.find("<key>name</key>", id);
    const size_t effects = xml.output.find("<key>effects</key>", name);
    const size_t bypassed = xml.output.find("<key>bypassed</key>", effects);
    EXPECT_NE(bypassed, std::string::npos) << xml.output;
    EXPECT_NE(xml.output.find("<string>" + snapshot.id.text() + "</string>"), std::string::npos);

    // Without snapshots the key is left out; with five the file is not written.
    saved.bench = std::vector<BenchSnapshot>{};
    saved.write(file);
    EXPECT_FALSE(json::parse(runProcess({"python3", kTool, "dump", file}).output).contains("bench"));
    saved.bench = std::vector<BenchSnapshot>(5, snapshot);
    EXPECT_EQ(failure([&] { saved.write(folder.path() + "/five.brdlwk"); }), "Too many comparison snapshots");
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/five.brdlwk"));
}

} // namespace
