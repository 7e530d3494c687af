// The world's look at the installed bundles over a folder of its own: what the trial found is
// remembered in the cache folder, so a second look with nothing changed tries nothing; a bundle
// added since, or one whose files changed, is tried by the next look and found; a damaged one stays
// listed with its reason without being tried again; and a plug-in is read by this process only
// from a bundle as the trial saw it.
#include "platform/lv2/LV2World.hpp"

#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using tq::LV2World;

bool lists(const std::string& uri) {
    const auto effects = LV2World::shared().effects();
    return std::any_of(effects.begin(), effects.end(), [&](const auto& effect) { return effect.uri == uri; });
}

TEST(LV2WorldLook, ASecondLookTriesNothingAndAFreshOneFindsWhatChanged) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-look."};
    const fs::path folder = fs::path(scratch.path()) / "lv2";
    fs::create_directories(folder / "fifo.lv2");
    std::ofstream(folder / "fifo.lv2" / "manifest.ttl") << "@prefix here: <./> .\n<urn:x> "
                                                           "<http://www.w3.org/2000/01/rdf-schema#seeAlso> "
                                                           "here:data.ttl .\n";
    ASSERT_EQ(mkfifo((folder / "fifo.lv2" / "data.ttl").c_str(), 0600), 0);
    fs::create_directory_symlink("/usr/lib/lv2/mda.lv2", folder / "mda.lv2");
    setenv("LV2_PATH", folder.c_str(), 1);
    LV2World& world = LV2World::shared();
    const std::string ambience = "http://drobilla.net/plugins/mda/Ambience";
    const std::string fil4 = "http://gareus.org/oss/lv2/fil4#stereo";
    const std::string refused = (folder / "fifo.lv2").string() + ": data.ttl is not a regular file.";

    ASSERT_TRUE(world.look());
    // The two bundles here and the program's own band EQ.
    EXPECT_EQ(world.lastTried(), 3u);
    EXPECT_TRUE(lists(ambience));
    EXPECT_FALSE(lists(fil4));
    EXPECT_EQ(world.unavailable(), std::vector<std::string>{refused});
    ASSERT_TRUE(fs::is_regular_file(LV2World::cachePath()));

    ASSERT_TRUE(world.look());
    EXPECT_EQ(world.lastTried(), 0u);
    EXPECT_TRUE(lists(ambience));
    EXPECT_EQ(world.unavailable(), std::vector<std::string>{refused});

    fs::create_directory_symlink("/usr/lib/lv2/fil4.lv2", folder / "fil4.lv2");
    ASSERT_TRUE(world.look());
    EXPECT_EQ(world.lastTried(), 1u);
    EXPECT_TRUE(lists(fil4));
    {
        std::lock_guard lock(world.mutex());
        EXPECT_TRUE(world.pluginLocked(fil4));
    }

    // The damaged bundle mended: tried again, and no longer listed.
    fs::remove(folder / "fifo.lv2" / "data.ttl");
    std::ofstream(folder / "fifo.lv2" / "data.ttl") << "<urn:x> <urn:p> 1 .\n";
    ASSERT_TRUE(world.look());
    EXPECT_EQ(world.lastTried(), 1u);
    EXPECT_TRUE(world.unavailable().empty());
}

// A bundle that changed after the look is not read until a look has tried it.
TEST(LV2WorldLook, APluginIsReadOnlyFromItsBundleAsTheTrialSawIt) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-look."};
    const fs::path folder = fs::path(scratch.path()) / "lv2";
    fs::create_directories(folder);
    fs::copy("/usr/lib/lv2/fil4.lv2", folder / "fil4.lv2", fs::copy_options::recursive);
    setenv("LV2_PATH", folder.c_str(), 1);
    LV2World& world = LV2World::shared();
    const std::string fil4 = "http://gareus.org/oss/lv2/fil4#stereo";
    ASSERT_TRUE(world.look());
    ASSERT_TRUE(lists(fil4));
    std::ofstream(folder / "fil4.lv2" / "extra.ttl") << "<urn:x> <urn:p> 1 .\n";
    std::lock_guard lock(world.mutex());
    EXPECT_EQ(world.pluginLocked(fil4), nullptr);
}

} // namespace
