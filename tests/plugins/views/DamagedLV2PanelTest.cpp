// Damaged LV2 bundles and plug-ins this host cannot run, as a user meets them in the plug-in panel
// of the main window's effects library: listed under "Unavailable" with their folders (the deep manifest,
// the FIFO data file), with why their trial refused them (a missing binary, a crash) or with the
// host feature they lack (Debian's x42 convolvers need the worker), never offered as rows, a trial
// refusal with "Try again" under it; a plug-in that fails to load says so in the panel's status
// line. A first look that takes seconds never stops the window, and Rescan meanwhile follows it
// and finds what was installed since. And the real program, started with the damaged bundles in
// ~/.lv2, keeps running.
#include "DamagedLV2Fixtures.hpp"
#include "app/views/MainWindowFixture.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/plugins/views/PluginLibraryPanel.hpp"
#include "main/studio/Studio.hpp"
#include "platform/lv2/LV2World.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

extern std::string damagedLV2Folder;

namespace {

using namespace tq;
using racktest::waitUntil;

class DamagedLV2Panel : public ::testing::Test {
  protected:
    testsupport::ScratchFolder scratch{"tq-damaged-lv2-panel."};
    std::unique_ptr<windowtest::SharedModelsWindow> window;
    Studio* studio = nullptr;
    PluginLibraryPanel* panel = nullptr;

    void SetUp() override {
        // No VST3 effects: what the panel lists as unavailable is LV2's alone.
        setenv("TQ_VST3_PATH", scratch.path().c_str(), 1);
        setenv("TQ_TOOL_DIR", testsupport::binDir().c_str(), 1);
        if (!slowTrial()) return;
        // The helpers of the build, but a trial helper that takes its time before it begins.
        const std::string tools = scratch.file("tools");
        std::filesystem::create_directories(tools);
        for (const auto& entry : std::filesystem::directory_iterator(testsupport::binDir()))
            if (entry.path().filename() != "TonquillLV2Trial")
                std::filesystem::create_symlink(entry.path(), tools + "/" + entry.path().filename().string());
        std::ofstream(tools + "/TonquillLV2Trial")
            << "#!/bin/sh\nsleep 4\nexec '" << testsupport::binDir() << "/TonquillLV2Trial' \"$@\"\n";
        std::filesystem::permissions(tools + "/TonquillLV2Trial", std::filesystem::perms::owner_all);
        setenv("TQ_TOOL_DIR", tools.c_str(), 1);
    }
    virtual bool slowTrial() const { return false; }
    // The main window as the program builds it, with the effects libraries in its dock.
    void openWindow() {
        window = std::make_unique<windowtest::SharedModelsWindow>();
        studio = window->studio.get();
        panel = window->root->findChild<PluginLibraryPanel*>();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->isVisible());
    }
    bool listed() {
        return !studio->vstPlugins().scanning && !studio->rackPlugins().scanningInBackground() &&
               !studio->rackPlugins().components.empty();
    }
    void TearDown() override { window.reset(); }
    void clickEntry(const QString& text) {
        QListView* list = panel->results();
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            if (index.data().toString() != text) continue;
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
};

TEST_F(DamagedLV2Panel, ListsDamagedBundlesWithTheirFoldersAndPluginsWithTheFeatureTheyLack) {
    openWindow();
    ASSERT_TRUE(waitUntil([&] { return listed(); }));
    const std::vector<QString>& unavailable = studio->rackPlugins().unavailable;
    const QString group = QStringLiteral("Unavailable (%1)").arg(unavailable.size());
    ASSERT_TRUE(panel->notes().contains(group)) << panel->notes().join(" | ").toStdString();
    clickEntry(group);
    const QStringList notes = panel->notes();
    const QString folder = QString::fromStdString(damagedLV2Folder);
    QStringList lines = {QStringLiteral("LV2 Convolution Mono (/usr/lib/lv2/convo.lv2): needs the LV2 feature "
                                        "http://lv2plug.in/ns/ext/worker#schedule, which this program does not offer.")};
    for (const auto& [bundle, reason] : damagedlv2::kCrafted)
        lines << folder + "/" + QString::fromStdString(bundle + ": " + reason);
    // Plug-ins whose trial failed, by name and bundle.
    lines << QString::fromStdString(damagedlv2::kBrokenName) + " (" + folder + "/broken.lv2): could not be started."
          << "Hostile crash-instantiate (" + folder + "/crash-instantiate.lv2): crashed when started.";
    for (const QString& line : lines)
        EXPECT_TRUE(notes.contains(line)) << line.toStdString() << "\nin: " << notes.join("\n").toStdString();
    // Not offered: no row adds what cannot run.
    panel->state().setFormat("LV2");
    for (const PluginBrowserItem& row : panel->visible())
        EXPECT_FALSE(row.name.startsWith("LV2 Convolution")) << row.name.toStdString();
    for (const PluginBrowserItem& row : panel->visible())
        EXPECT_TRUE(row.uri != damagedlv2::kBrokenURI && row.uri != tq::testing::hostileURI("crash-instantiate"))
            << row.name.toStdString();
    EXPECT_TRUE(std::any_of(panel->visible().begin(), panel->visible().end(),
                            [](const PluginBrowserItem& row) { return row.uri == damagedlv2::kFailingURI; }));
}

// Every refusal of the trial offers "Try again" under its line (a lacking feature does not: no
// trial changes it); pressing it, by mouse or by keyboard, tries that one bundle again while the
// window goes on, and the refusal stays as long as the plug-in still fails.
TEST_F(DamagedLV2Panel, TryAgainTriesTheOneBundleAgain) {
    openWindow();
    ASSERT_TRUE(waitUntil([&] { return listed(); }));
    const std::vector<QString>& unavailable = studio->rackPlugins().unavailable;
    clickEntry(QStringLiteral("Unavailable (%1)").arg(unavailable.size()));
    QListView* list = panel->results();
    const QString folder = QString::fromStdString(damagedLV2Folder);
    const QString crash = "Hostile crash-instantiate (" + folder + "/crash-instantiate.lv2): crashed when started.";
    int retry = -1;
    QStringList refused;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        if (index.data().toString() != QLatin1String("Try again")) continue;
        const QString above = list->model()->index(i - 1, 0).data().toString();
        refused << above;
        EXPECT_FALSE(above.contains("needs the LV2 feature")) << above.toStdString();
        if (above == crash) retry = i;
    }
    // Each crafted bundle and each plug-in whose trial failed offers it; on a loaded machine a slow
    // system bundle may also be refused for its time, and offers it too.
    QStringList expected = {crash, QString::fromStdString(damagedlv2::kBrokenName) + " (" + folder +
                                       "/broken.lv2): could not be started."};
    for (const auto& [bundle, reason] : damagedlv2::kCrafted)
        expected << folder + "/" + QString::fromStdString(bundle + ": " + reason);
    for (const QString& line : expected) EXPECT_TRUE(refused.contains(line)) << line.toStdString();
    for (const QString& line : refused)
        EXPECT_TRUE(expected.contains(line) || line.contains("did not answer within")) << line.toStdString();
    ASSERT_GE(retry, 0);
    EXPECT_EQ(list->model()->index(retry, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Try again: crash-instantiate.lv2"));

    const auto pressed = [&](const std::function<void()>& press) {
        press();
        EXPECT_TRUE(studio->rackPlugins().scanningInBackground());
        EXPECT_TRUE(waitUntil([&] { return listed(); }, 30));
        EXPECT_EQ(LV2World::shared().lastTried(), 1u);
        EXPECT_TRUE(std::find(unavailable.begin(), unavailable.end(), crash) != unavailable.end());
    };
    pressed([&] {
        const QModelIndex index = list->model()->index(retry, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    });
    // The list is made again once the look is through: the issues are still open.
    ASSERT_EQ(list->model()->index(retry, 0).data().toString(), QStringLiteral("Try again"));
    pressed([&] {
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(retry, 0));
        QTest::keyClick(list, Qt::Key_Return);
    });
}

TEST_F(DamagedLV2Panel, APluginThatFailsToLoadSaysSoInThePanelsStatusLine) {
    openWindow();
    ASSERT_TRUE(waitUntil([&] { return listed(); }));
    panel->state().setSearch(QString::fromStdString(damagedlv2::kFailingName));
    ASSERT_EQ(panel->visible().size(), 1u);
    clickEntry(QString::fromStdString(damagedlv2::kFailingName));
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->rackPlugins().messageIsNews(); }));
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_TRUE(panel->notes().contains(QString::fromStdString("Could not load " + damagedlv2::kFailingName +
                                                               ". Check installation and licence.")))
        << panel->notes().join(" | ").toStdString();

    // A slot of a plug-in that cannot run, from a saved rack, names the missing feature when opened.
    RackEffect slot(EffectKind::audioUnit);
    RackPluginDescriptor descriptor;
    descriptor.name = "LV2 Convolution Mono";
    descriptor.uri = "http://gareus.org/oss/lv2/convoLV2#Mono";
    const UnitComponent codes = lv2Component(*descriptor.uri);
    descriptor.type = codes.type;
    descriptor.subtype = codes.subtype;
    descriptor.manufacturer = codes.manufacturer;
    slot.plugin = descriptor;
    studio->setRack({slot});
    studio->rackPlugins().open(slot, *studio);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    const QString failure = "Could not open LV2 Convolution Mono: LV2 Convolution Mono needs the LV2 feature "
                            "http://lv2plug.in/ns/ext/worker#schedule, which this program does not offer.";
    EXPECT_EQ(studio->status(), failure);
    EXPECT_TRUE(panel->notes().contains(failure)) << panel->notes().join(" | ").toStdString();
}

class DamagedLV2FirstLook : public DamagedLV2Panel {
  protected:
    bool slowTrial() const override { return true; }
};

// The first look takes seconds (its trial helper waits before it begins): the window answers
// throughout, Rescan pressed meanwhile shows the panel as scanning and follows the look, and finds
// a bundle installed after the first look began.
TEST_F(DamagedLV2FirstLook, RescanDuringTheFirstLookQueuesBehindItAndFindsABundleAddedSince) {
    // A plug-in that starts, as the trial now starts every plug-in it lists.
    const QString addedName = QStringLiteral("Hostile good");
    const std::string addedURI = tq::testing::hostileURI("good");
    const std::filesystem::path added = std::filesystem::path(damagedLV2Folder) / "added.lv2";
    std::filesystem::remove_all(added);
    // The longest the event loop went without running a timer due every 20 ms.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(20);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    openWindow();
    sinceTick.start();
    ticks.start();
    ASSERT_TRUE(waitUntil([&] { return studio->rackPlugins().scanningInBackground(); }));
    QAbstractButton* rescan = nullptr;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
        if (button->text() == QLatin1String("Rescan") || button->accessibleName() == QLatin1String("Rescan"))
            rescan = button;
    ASSERT_TRUE(rescan);
    ASSERT_TRUE(waitUntil([&] { return !studio->vstPlugins().scanning && rescan->isEnabled(); }));
    ASSERT_TRUE(studio->rackPlugins().scanningInBackground());
    std::filesystem::copy(tq::testing::hostileBundle("good"), added, std::filesystem::copy_options::recursive);
    QTest::mouseClick(rescan, Qt::LeftButton);
    EXPECT_TRUE(panel->notes().contains(QStringLiteral("Scanning installed effects…")))
        << panel->notes().join(" | ").toStdString();
    const auto lists = [&] {
        const auto& components = studio->rackPlugins().components;
        return std::any_of(components.begin(), components.end(), [&](const auto& c) { return c.uri == addedURI; });
    };
    ASSERT_TRUE(waitUntil([&] { return listed() && lists(); }, 60));
    ticks.stop();
    // The trial took more than four seconds; the window never stopped for a good part of that.
    EXPECT_LT(longestGap, 1500);
    panel->state().setSearch(addedName);
    EXPECT_EQ(panel->visible().size(), 1u);
    std::filesystem::remove_all(added);
}

// Before, a deep manifest under ~/.lv2 ended the program half a second after every start.
TEST(DamagedLV2Program, StartsAndKeepsRunningWithTheDamagedBundlesInstalled) {
    testsupport::ScratchFolder home{"tq-damaged-lv2-home."};
    damagedlv2::make(home.file(".lv2"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LV2_PATH"})
        environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(home.path()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(home.file("data")));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(home.file("cache")));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(testsupport::binDir() + "/Marrowdeck"), {});
    ASSERT_TRUE(process.waitForStarted());
    // Well past the library's first look at the installed effects.
    EXPECT_FALSE(process.waitForFinished(6000))
        << "exit " << process.exitCode() << " status " << int(process.exitStatus()) << "\n"
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace
