// The palette's model: search and ordering, favourites stored and read back, and one order under
// the C locale and a UTF-8 one.
#include "main/commands/QuickActionModel.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "support/TestSupport.hpp"

#include <QSettings>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using tq::QuickAction;
using tq::QuickActionModel;

QuickAction quickAction(const char* id, const char* title, const char* category, const char* hint = "",
                   bool available = true) {
    return QuickAction{id, QString::fromUtf8(title), category, QString::fromUtf8(hint), available, {}};
}

QStringList ids(const std::vector<QuickAction>& list) {
    QStringList found;
    for (const QuickAction& a : list)
        found << a.id;
    return found;
}

// A small catalogue with the features the rules look at: categories out of order, natural title
// order, unavailable commands, and an id that the search must not see.
const std::vector<QuickAction>& sample() {
    static const std::vector<QuickAction> list{
        quickAction("open", "Open audio files…", "File", "Ctrl+O"),
        quickAction("gainDown", "Lower gain by 1 dB", "Edit", "Current selection or whole file"),
        quickAction("effect-Delay", "Add Delay", "Rack", "Echo"),
        quickAction("effect-Chorus", "Add Chorus", "Rack", "Doubling"),
        quickAction("take10", "Take 10", "Open files", "Switch to this file"),
        quickAction("take2", "Take 2", "Open files", "Switch to this file"),
        quickAction("lowerTake", "take 3", "Open files", "Switch to this file"),
        quickAction("export", "Export audio…", "File", "Ctrl+E", false),
        quickAction("devices", "Recording & audio devices…", "Capture", "Input and output setup"),
    };
    return list;
}

class ModelTest : public ::testing::Test {
  protected:
    tq::testsupport::ScratchFolder folder;
    QString file = QString::fromStdString(folder.file("settings.conf"));
    QSettings settings{file, QSettings::IniFormat};
};

TEST_F(ModelTest, SearchKeepsCommandsHoldingEveryWord) {
    struct Case {
        const char* query;
        QStringList kept;
    };
    const std::vector<Case> cases{
        {"AUDIO files", {"open"}},
        {"file open", {"open", "take2", "lowerTake", "take10"}},
        {"  \tgain\n  lower ", {"gainDown"}},
        {"effect-", {}},
        {"ctrl+e", {"export"}},
        {"switch 2", {"take2"}},
    };
    QuickActionModel model(&settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        model.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(ids(model.filter(sample())), c.kept);
    }
}

TEST_F(ModelTest, OrdersFavouritesThenAvailabilityThenCategoryAndNaturalTitle) {
    QuickActionModel model(&settings);
    for (const char* query : {"", "   \t "}) {
        model.setQuery(query);
        EXPECT_EQ(ids(model.filter(sample())),
                  (QStringList{"devices", "gainDown", "open", "take2", "lowerTake", "take10", "effect-Chorus",
                               "effect-Delay", "export"}));
    }
    model.setQuery("");
    model.toggle("export");
    const auto ordered = ids(model.filter(sample()));
    EXPECT_EQ(ordered.front(), "export");
    EXPECT_EQ(ordered.size(), 9);
}

TEST_F(ModelTest, FavouritesPersistAndReadBackInAnotherInstance) {
    {
        QuickActionModel model(&settings);
        EXPECT_TRUE(model.favorites().isEmpty());
        EXPECT_FALSE(settings.contains("Tonquill.quickFavorites")); // nothing written at creation
        model.toggle("open");
        model.toggle(QString::fromUtf8("effect-VST3 plug-in…"));
        model.toggle("file-1234");
        model.toggle("file-1234");
        EXPECT_EQ(model.favorites(), (QSet<QString>{"open", QString::fromUtf8("effect-VST3 plug-in…")}));
    }
    settings.sync();
    QSettings reopened(file, QSettings::IniFormat);
    QuickActionModel second(&reopened);
    EXPECT_EQ(second.favorites(), (QSet<QString>{"open", QString::fromUtf8("effect-VST3 plug-in…")}));

    // One favourite left: the file keeps a one-item list too.
    second.toggle("open");
    reopened.sync();
    QSettings third(file, QSettings::IniFormat);
    EXPECT_EQ(QuickActionModel(&third).favorites(),
              (QSet<QString>{QString::fromUtf8("effect-VST3 plug-in…")}));
}

TEST(QuickActionFavourites, StoredInTheUsersSettingsFile) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config && std::string(config).find("tq-test.") != std::string::npos)
        << "needs a private folder";
    {
        QuickActionModel model; // the application's settings
        model.toggle("gainDown");
        model.toggle("open");
    }
    tq::applicationSettings().sync();
    const QString path = tq::applicationSettings().fileName();
    EXPECT_TRUE(path.startsWith(QString::fromUtf8(config) + "/Lorvane/")) << path.toStdString();
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(QuickActionModel(&file).favorites(), (QSet<QString>{"gainDown", "open"}));
}

TEST_F(ModelTest, AStoredValueThatIsNoListGivesNoFavourites) {
    for (const QVariant& stored : {QVariant(5), QVariant(QVariantMap{{"open", true}})}) {
        settings.setValue("Tonquill.quickFavorites", stored);
        QuickActionModel model(&settings);
        EXPECT_TRUE(model.favorites().isEmpty());
        model.toggle("open");
        EXPECT_EQ(settings.value("Tonquill.quickFavorites").toStringList(), QStringList{"open"});
    }
    // Stored in the file and read by a fresh instance, a map is still no list.
    settings.setValue("Tonquill.quickFavorites", QVariantMap{{"open", true}});
    settings.sync();
    QSettings reopened(file, QSettings::IniFormat);
    EXPECT_TRUE(QuickActionModel(&reopened).favorites().isEmpty());
}

// Writes the order of the sample to the file TQ_ORDER_OUT names; run only as a child of the test
// below.
TEST(QuickActionOrderPrinter, DISABLED_WritesOrder) {
    const char* out = std::getenv("TQ_ORDER_OUT");
    ASSERT_TRUE(out);
    QSettings settings(QString::fromUtf8(out) + ".conf", QSettings::IniFormat);
    QuickActionModel model(&settings);
    tq::testsupport::writeFile(out, ids(model.filter(sample())).join(",").toStdString());
}

TEST(QuickActionOrder, SameUnderTheCAndAUtf8Locale) {
    tq::testsupport::ScratchFolder folder;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> orders;
    for (const char* locale : {"C", "C.UTF-8"}) {
        const std::string out = folder.file(std::string("order-") + locale);
        const auto result = tq::testsupport::runProcess({"/usr/bin/env", std::string("LC_ALL=") + locale,
                                                         std::string("LANG=") + locale, "TQ_ORDER_OUT=" + out,
                                                         self, "--gtest_filter=QuickActionOrderPrinter.*",
                                                         "--gtest_also_run_disabled_tests"});
        ASSERT_EQ(result.exitCode, 0) << result.output << result.error;
        orders.push_back(tq::testsupport::readFile(out));
    }
    EXPECT_FALSE(orders[0].empty());
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(orders[0], "devices,gainDown,open,take2,lowerTake,take10,effect-Chorus,effect-Delay,export");
}

} // namespace
