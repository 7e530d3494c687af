// Recent items: recording rules, limits, canonical paths and the stored JSON, read back with jq.
#include "main/documents/RecentItems.hpp"
#include "tests/support/TestSupport.hpp"

#include <QSettings>

#include <gtest/gtest.h>

namespace tq {
namespace {

using namespace testsupport;

QString path(const ScratchFolder& folder, const std::string& name) {
    return QString::fromStdString(folder.file(name));
}

TEST(RecentItems, RecordingKeepsOneEntryPerFileAndTwentyOfEachKind) {
    ScratchFolder folder;
    RecentItems recents;
    recents.record(path(folder, "p1.brdlwk"), true);
    for (int i = 0; i < 21; ++i)
        recents.record(path(folder, "a" + std::to_string(i) + ".wav"), false);
    ASSERT_EQ(recents.items().size(), 21u);
    EXPECT_EQ(recents.items().front().path, path(folder, "a20.wav"));
    EXPECT_EQ(recents.items().back(), (RecentEntry{path(folder, "p1.brdlwk"), true}));
    // The same path recorded as a project later: one entry, a project, at the front.
    recents.record(path(folder, "a5.wav"), true);
    EXPECT_EQ(recents.items().front(), (RecentEntry{path(folder, "a5.wav"), true}));
    EXPECT_EQ(std::count_if(recents.items().begin(), recents.items().end(),
                            [&](const RecentEntry& e) { return e.path == path(folder, "a5.wav"); }),
              1);
}

TEST(RecentItems, LinksDotsAndTheirTargetsGiveOneEntry) {
    ScratchFolder folder;
    writeFile(folder.file("take.wav"), "x");
    std::filesystem::create_directory(folder.file("sub"));
    std::filesystem::create_symlink(folder.file("take.wav"), folder.file("link.wav"));
    RecentItems recents;
    recents.record(path(folder, "link.wav"), false);
    recents.record(path(folder, "sub/../take.wav"), false);
    recents.record(QUrl::fromLocalFile(path(folder, "take.wav")), false);
    ASSERT_EQ(recents.items().size(), 1u);
    EXPECT_EQ(recents.items()[0].path,
              QString::fromStdString(std::filesystem::canonical(folder.file("take.wav"))));
}

TEST(RecentItems, StoredFormIsCompactJsonThatJqReads) {
    ScratchFolder folder;
    QSettings settings(path(folder, "settings.ini"), QSettings::IniFormat);
    {
        RecentItems recents(&settings);
        recents.record(path(folder, "b.wav"), false);
        recents.record(path(folder, "s.brdlwk"), true);
    }
    const QByteArray bytes = settings.value(RecentItems::key()).toByteArray();
    EXPECT_FALSE(bytes.contains(' '));
    writeFile(folder.file("stored.json"), bytes.toStdString());
    const ProcessResult jq =
        runProcess({"jq", "-c", "[.[] | [.path, .project]]", folder.file("stored.json")});
    ASSERT_EQ(jq.exitCode, 0) << jq.error;
    EXPECT_EQ(jq.output,
              "[[\"" + folder.file("s.brdlwk") + "\",true],[\"" + folder.file("b.wav") + "\",false]]\n");
    // A new store on the same settings loads the same list.
    RecentItems again(&settings);
    EXPECT_EQ(again.items().size(), 2u);
    EXPECT_TRUE(again.items()[0].project);
}

TEST(RecentItems, StoredListsThatLoad) {
    ScratchFolder folder;
    std::string fifty = "[";
    for (int i = 0; i < 50; ++i)
        fifty += std::string(i ? "," : "") + "{\"path\":\"/f" + std::to_string(i) + "\",\"project\":false}";
    fifty += "]";
    const std::vector<std::pair<std::string, size_t>> cases = {
        {fifty, 40},
        {"[{\"path\":\"/a\"}]", 0},
        {"[{\"path\":\"/a\",\"project\":1}]", 0},
        {"{\"path\":\"/a\",\"project\":true}", 0},
        {"not json", 0},
        {"[{\"project\":true,\"path\":\"/a\",\"extra\":0}]", 1},
    };
    for (const auto& [stored, count] : cases) {
        QSettings settings(path(folder, "cases.ini"), QSettings::IniFormat);
        settings.setValue(RecentItems::key(), QByteArray::fromStdString(stored));
        RecentItems recents(&settings);
        EXPECT_EQ(recents.items().size(), count) << stored;
        // A value that did not load stays until the next save.
        EXPECT_EQ(settings.value(RecentItems::key()).toByteArray().toStdString(), stored);
    }

    // Stored paths with "." and "..": one entry per file, in the form a record gives.
    QSettings settings(path(folder, "dots.ini"), QSettings::IniFormat);
    settings.setValue(RecentItems::key(),
                      QByteArray(R"([{"path":"/cases/../cases/./valid.brdlwk","project":true},)"
                                 R"({"path":"/cases/valid.brdlwk","project":true}])"));
    RecentItems recents(&settings);
    ASSERT_EQ(recents.items().size(), 1u);
    EXPECT_EQ(recents.items()[0].path, "/cases/valid.brdlwk");
    recents.record(QStringLiteral("/cases/valid.brdlwk"), true);
    EXPECT_EQ(recents.items().size(), 1u);
}

} // namespace
} // namespace tq
