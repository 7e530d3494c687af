// The VST3 manager against the VST3 test effects and the real host helper: scan progress and
// reuse, adding with the 12-slot limit, capture of editor sessions (the real editor under Xvfb, a
// helper that never ends, an oversized state, states kept when a later slot fails) and reconcile.
#include "main/plugins/VST3Manager.hpp"
#include "HostTestSupport.hpp"
#include "main/studio/Studio.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

using namespace tq;
using namespace tq::hosttest;
using racktest::waitUntil;

namespace {

class VST3ManagerTest : public ::testing::Test {
  protected:
    testsupport::ScratchFolder scratch{"tq-vst3-manager."};
    std::string folder = scratch.path() + "/vst3";
    EnvGuard tools{"TQ_TOOL_DIR", tq::testsupport::binDir()};
    EnvGuard path{"TQ_VST3_PATH", folder};
    std::unique_ptr<Studio> studio;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::filesystem::remove(vst3CataloguePath());
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
    }
    void TearDown() override { studio.reset(); }

    // Runs a scan and collects every status it published, in order.
    std::vector<QString> scan(bool force) {
        std::vector<QString> seen;
        VST3Manager& manager = studio->vstPlugins();
        auto connection = QObject::connect(&manager, &VST3Manager::changed, [&] {
            if (seen.empty() || seen.back() != manager.scanStatus) seen.push_back(manager.scanStatus);
        });
        manager.scanInstalled(force);
        EXPECT_TRUE(waitUntil([&] { return !manager.scanning; }));
        QObject::disconnect(connection);
        return seen;
    }
    RackEffect slotWithState(const std::string& bundle, const Bytes& state) {
        RackEffect slot(EffectKind::vst3);
        slot.vst3 = VST3Descriptor{bundle, kEditorClass, "TqEditor", state};
        return slot;
    }
    // A helper stand-in for the editor operation: it keeps the state file, and ends (or not) when
    // asked through the close file.
    std::string fakeHelper(const std::string& body) {
        const std::string bin = scratch.path() + "/bin";
        std::filesystem::create_directories(bin);
        const std::string tool = bin + "/TonquillVSTHost";
        writeFile(tool, "#!/bin/sh\n" + body);
        ::chmod(tool.c_str(), 0755);
        return bin;
    }
};

TEST_F(VST3ManagerTest, ScanReportsProgressInOrderAndReusesUnchangedBundles) {
    copyTree(fixture("TqGain"), folder + "/TqGain.vst3");
    std::filesystem::create_directories(folder + "/Sub");
    copyTree(fixture("TqEditor"), folder + "/Sub/TqEditor.vst3");
    std::filesystem::create_directories(folder + "/Broken.vst3");
    VST3Manager& manager = studio->vstPlugins();
    EXPECT_EQ(manager.scanStatus, "Installed VST3 effects");
    const std::vector<QString> first = scan(false);
    const std::vector<QString> expected = {"Scanning 3 installed bundles…", "1 / 3 scanned · 0 effects",
                                           "2 / 3 scanned · 1 effects", "3 / 3 scanned · 2 effects",
                                           "2 effects · 1 unavailable bundles"};
    EXPECT_EQ(first, expected);
    ASSERT_EQ(manager.scanIssues.size(), 1u);
    EXPECT_TRUE(manager.scanIssues[0].startsWith("Broken.vst3: "));
    // Only the first unforced scan of a run does anything.
    EXPECT_TRUE(scan(false).empty());

    // The next run's scan reuses every unchanged bundle's entries without a helper; only the
    // bundle that gave none is scanned again.
    EnvGuard noHelper{"TQ_TOOL_DIR", scratch.path() + "/nowhere"};
    studio = std::make_unique<Studio>();
    studio->timer()->stop();
    EXPECT_EQ(studio->vstPlugins().catalogue.size(), 2u);
    scan(false);
    VST3Manager& next = studio->vstPlugins();
    EXPECT_EQ(next.catalogue.size(), 2u);
    EXPECT_EQ(next.scanStatus, "2 effects · 1 unavailable bundles");
    EXPECT_EQ(next.scanIssues[0], "Broken.vst3: VST3 scanner is missing.");
    // A forced scan runs the helper for every bundle.
    scan(true);
    EXPECT_EQ(next.catalogue.size(), 0u);
    EXPECT_EQ(next.scanIssues.size(), 3u);
}

// A factory's class count is the bundle's own claim: one claiming 2^31 - 1 is refused by the
// helper in moments, and full bundles fill the catalogue only up to its bound.
TEST_F(VST3ManagerTest, ScanOfHostileBundlesStaysBounded) {
    for (const char* sub : {"a", "b", "c", "d", "e"}) {
        std::filesystem::create_directories(folder + "/" + sub);
        copyTree(probeBundle(), folder + "/" + sub + "/TqProbe.vst3");
    }
    VST3Manager& manager = studio->vstPlugins();
    {
        EnvGuard count("TQ_PROBE_COUNT", std::string("2147483647"));
        scan(true);
    }
    EXPECT_TRUE(manager.catalogue.empty());
    ASSERT_EQ(manager.scanIssues.size(), 5u);
    EXPECT_EQ(manager.scanIssues[0].toStdString(),
              "TqProbe.vst3: Cannot scan plug-in. Its factory lists more than 1024 classes.\n");

    // Each bundle lists 1022 effects: four fit, the fifth would take the catalogue past 4096.
    EnvGuard count("TQ_PROBE_COUNT", std::string("1024"));
    scan(true);
    EXPECT_EQ(manager.catalogue.size(), 4u * 1022u);
    ASSERT_EQ(manager.scanIssues.size(), 1u);
    EXPECT_EQ(manager.scanIssues[0].toStdString(),
              "TqProbe.vst3: The VST3 catalogue is full (4096 effects).");
    EXPECT_EQ(manager.catalogue.back().path, folder + "/d/TqProbe.vst3");
    // The next run reads the stored catalogue back whole.
    studio = std::make_unique<Studio>();
    studio->timer()->stop();
    EXPECT_EQ(studio->vstPlugins().catalogue.size(), 4u * 1022u);
}

TEST_F(VST3ManagerTest, AddAppendsASlotWithTheInitialStateUpToTwelveSlots) {
    copyTree(fixture("TqGain"), folder + "/TqGain.vst3");
    VST3Manager& manager = studio->vstPlugins();
    scan(false);
    ASSERT_EQ(manager.catalogue.size(), 1u);
    const VSTCatalogEntry entry = manager.catalogue[0];

    studio->setRack(std::vector<RackEffect>(12, RackEffect(EffectKind::limiter)));
    manager.addEntry(entry, *studio);
    EXPECT_FALSE(manager.loading);
    EXPECT_EQ(studio->rack().size(), 12u);

    studio->setRack(std::vector<RackEffect>(11, RackEffect(EffectKind::limiter)));
    manager.selectedClass = "0123";
    manager.add(*studio);
    EXPECT_FALSE(manager.loading);
    manager.addEntry(entry, *studio);
    EXPECT_TRUE(manager.loading);
    EXPECT_TRUE(studio->busy());
    ASSERT_TRUE(waitUntil([&] { return !manager.loading; }));
    EXPECT_FALSE(studio->busy());
    ASSERT_EQ(studio->rack().size(), 12u);
    const RackEffect& added = studio->rack().back();
    ASSERT_TRUE(added.vst3);
    EXPECT_EQ(added.vst3->classID, kGainClass);
    EXPECT_FALSE(added.vst3->state.empty());
    EXPECT_EQ(studio->rackName(), "Custom rack");
    EXPECT_EQ(studio->inspectorTab(), "Effects");
    EXPECT_EQ(studio->expandedEffect(), added.id);

    // A failing state run leaves the rack and shows the helper's message.
    studio->setRack({});
    EnvGuard missing{"TQ_TOOL_DIR", scratch.path() + "/nowhere"};
    manager.addEntry(entry, *studio);
    ASSERT_TRUE(waitUntil([&] { return !manager.loading; }));
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(manager.message, "A bundled audio component is missing. Reinstall Lorvane Brindlewick.");
}

TEST_F(VST3ManagerTest, CaptureTakesTheEditorsFinalStateUnderXvfb) {
    const pid_t display = testsupport::startVirtualDisplay();
    ASSERT_GT(display, 0) << "Xvfb did not start";
    copyTree(fixture("TqEditor"), folder + "/TqEditor.vst3");
    VST3Manager& manager = studio->vstPlugins();
    scan(false);
    ASSERT_EQ(manager.catalogue.size(), 1u);
    const std::string file = scratch.file("initial");
    ASSERT_EQ(runHelper({"state", folder + "/TqEditor.vst3", kEditorClass, file}), "");
    const std::string initial = readFile(file);
    RackEffect slot = slotWithState(folder + "/TqEditor.vst3", Bytes(initial.begin(), initial.end()));
    studio->setRack({slot});
    manager.openEditor(slot);
    const std::string dir = manager.editors.at(slot.id)->dir();
    // The editor's own timer turns its knob; the periodic save picks it up.
    QTest::qWait(1500);
    manager.capture(*studio);
    testsupport::stopVirtualDisplay(display);
    EXPECT_TRUE(manager.editors.empty());
    ASSERT_TRUE(studio->rack()[0].vst3);
    EXPECT_NE(studio->rack()[0].vst3->state, slot.vst3->state);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(VST3ManagerTest, CaptureFailuresAndTheStatesOfClosedSessions) {
    const std::string bundle = folder + "/TqEditor.vst3";
    copyTree(fixture("TqEditor"), bundle);
    VST3Manager& manager = studio->vstPlugins();
    scan(false);

    // A well-behaved editor ends on request and leaves its final state.
    EnvGuard good{"TQ_TOOL_DIR", fakeHelper("while [ ! -e \"$4.close\" ]; do sleep 0.01; done\n"
                                            "printf closed > \"$4\"\n")};
    RackEffect first = slotWithState(bundle, Bytes{1, 2, 3});
    RackEffect broken = slotWithState(bundle, Bytes{4});
    broken.vst3->classID = "not hex";
    studio->setRack({first, broken});
    manager.openEditor(first);
    EXPECT_THROW(
        {
            try {
                manager.capture(*studio);
            } catch (const std::exception& error) {
                EXPECT_STREQ(error.what(), "Invalid VST3 rack state.");
                throw;
            }
        },
        std::exception);
    // The closed session's state is kept although a later slot failed.
    EXPECT_EQ(studio->rack()[0].vst3->state, Bytes({'c', 'l', 'o', 's', 'e', 'd'}));
    EXPECT_TRUE(manager.editors.empty());

    // A 33,554,433-byte state is refused; nothing is published.
    RackEffect huge = slotWithState(bundle, Bytes(33554433, 0));
    studio->setRack({huge});
    int published = 0;
    QObject::connect(studio.get(), &Studio::rackSlotsChanged, [&] { ++published; });
    EXPECT_THROW(manager.capture(*studio), std::exception);
    EXPECT_EQ(published, 0);
    studio->setRack({RackEffect(EffectKind::limiter)});
    published = 0;
    manager.capture(*studio);
    EXPECT_EQ(published, 0);

    // An editor that never ends fails after 3 s and stays open; reconcile then ends it.
    EnvGuard hung{"TQ_TOOL_DIR", fakeHelper("exec sleep 60\n")};
    RackEffect stuck = slotWithState(bundle, Bytes{9});
    studio->setRack({stuck});
    manager.openEditor(stuck);
    const pid_t helper = manager.editors.at(stuck.id)->process();
    const auto started = std::chrono::steady_clock::now();
    try {
        manager.capture(*studio);
        ADD_FAILURE() << "capture returned";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Close the VST3 editor before processing or saving the rack.");
    }
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(waited, 3.0);
    EXPECT_LT(waited, 4.5);
    EXPECT_EQ(manager.editors.size(), 1u);
    studio->setRack({});
    EXPECT_TRUE(manager.editors.empty());
    EXPECT_TRUE(waitUntil([&] { return ::kill(helper, 0) != 0; }, 5));

    // A helper that fails on the way out.
    EnvGuard failing{"TQ_TOOL_DIR", fakeHelper("exit 3\n")};
    RackEffect crashed = slotWithState(bundle, Bytes{9});
    studio->setRack({crashed});
    manager.openEditor(crashed);
    try {
        manager.capture(*studio);
        ADD_FAILURE() << "capture returned";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "The VST3 editor stopped unexpectedly. Remove and reload this slot.");
    }

    // A slot whose bundle is not a scanned effect opens no helper at all.
    RackEffect elsewhere = slotWithState(scratch.path() + "/Elsewhere.vst3", Bytes{1});
    EXPECT_THROW(manager.openEditor(elsewhere), std::exception);
}

} // namespace
