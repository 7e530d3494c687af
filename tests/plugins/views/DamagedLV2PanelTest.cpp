// Damaged LV2 bundles and plug-ins this host cannot run, as a user meets them in the plug-in panel
// of the main window's effects library: listed under "Unavailable" with their folders (the deep manifest,
// the FIFO data file) or with the host feature they lack (Debian's x42 convolvers need the
// worker), never offered as rows; a plug-in that fails to load says so in the panel's status
// line. And the real program, started with the damaged bundles in ~/.lv2, keeps running.
#include "DamagedLV2Fixtures.hpp"
#include "app/views/MainWindowFixture.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/plugins/views/PluginLibraryPanel.hpp"
#include "main/studio/Studio.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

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
        // The main window as the program builds it, with the effects libraries in its dock.
        window = std::make_unique<windowtest::SharedModelsWindow>();
        studio = window->studio.get();
        panel = window->root->findChild<PluginLibraryPanel*>();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->isVisible());
        ASSERT_TRUE(waitUntil([&] {
            return !studio->vstPlugins().scanning && !studio->rackPlugins().scanningInBackground() &&
                   !studio->rackPlugins().components.empty();
        }));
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
    const std::vector<QString>& unavailable = studio->rackPlugins().unavailable;
    const QString group = QStringLiteral("Unavailable (%1)").arg(unavailable.size());
    ASSERT_TRUE(panel->notes().contains(group)) << panel->notes().join(" | ").toStdString();
    clickEntry(group);
    const QStringList notes = panel->notes();
    const QString folder = QString::fromStdString(damagedLV2Folder);
    for (const QString& line :
         {folder + "/deep.lv2: manifest.ttl nests blank nodes or collections more than 100 levels deep.",
          folder + "/fifo.lv2: data.ttl is not a regular file.",
          QStringLiteral("LV2 Convolution Mono (/usr/lib/lv2/convo.lv2): needs the LV2 feature "
                         "http://lv2plug.in/ns/ext/worker#schedule, which this program does not offer.")})
        EXPECT_TRUE(notes.contains(line)) << line.toStdString() << "\nin: " << notes.join("\n").toStdString();
    // Not offered: no row adds what cannot run.
    panel->state().setFormat("LV2");
    for (const PluginBrowserItem& row : panel->visible())
        EXPECT_FALSE(row.name.startsWith("LV2 Convolution")) << row.name.toStdString();
    EXPECT_TRUE(std::any_of(panel->visible().begin(), panel->visible().end(),
                            [](const PluginBrowserItem& row) { return row.uri == damagedlv2::kBrokenURI; }));
}

TEST_F(DamagedLV2Panel, APluginThatFailsToLoadSaysSoInThePanelsStatusLine) {
    panel->state().setSearch(QString::fromStdString(damagedlv2::kBrokenName));
    ASSERT_EQ(panel->visible().size(), 1u);
    clickEntry(QString::fromStdString(damagedlv2::kBrokenName));
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->rackPlugins().messageIsNews(); }));
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_TRUE(panel->notes().contains(QString::fromStdString("Could not load " + damagedlv2::kBrokenName +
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
