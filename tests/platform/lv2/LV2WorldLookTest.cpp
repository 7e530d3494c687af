// The world's look at the installed bundles over a folder of its own: what the trial found is
// remembered in the cache folder, so a second look with nothing changed tries nothing; a bundle
// added since, or one whose files changed (inside it or outside), is tried by the next look and
// found; a damaged one, or one whose plug-ins misbehave, stays listed with its reason without being
// tried again until asked; a damaged cache is not trusted; a URI is offered once; and a plug-in is
// read by this process only from a bundle as the trial saw it.
#include "platform/lv2/LV2World.hpp"

#include "tests/platform/lv2/HostileBundles.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <tuple>
#include <iterator>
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

// A bundle of the hostile library declaring `uri` in `folder`, its data in `data` (a path for the
// seeAlso IRI, relative to the bundle or absolute).
void makeBundle(const fs::path& folder, const std::string& uri, const std::string& data) {
    fs::create_directories(folder);
    fs::copy_file(tq::testing::hostileBundle("good") + "/hostile.so", folder / "hostile.so", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "manifest.ttl") << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                              "<" << uri << "> a lv2:Plugin ; lv2:binary <hostile.so> ;\n"
                                              "  rdfs:seeAlso <" << data << "> .\n";
}

// The user's story: badly written plug-ins installed beside good ones. Each is listed unavailable
// with its reason, the good ones (behind a hanging one and a FIFO named by an escaped IRI) are
// offered, a second start tries nothing (a hung bundle stays refused until its files change), and
// "Try again" tries the one bundle asked for.
TEST(LV2WorldLook, MisbehavingPluginsAreListedWithTheirReasonAndRemembered) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-look."};
    const fs::path folder = fs::path(scratch.path()) / "lv2";
    makeBundle(folder / "a-fifo.lv2", "urn:brindlewick:test:fifo", "data\\u002Ettl");
    ASSERT_EQ(mkfifo((folder / "a-fifo.lv2" / "data.ttl").c_str(), 0600), 0);
    // By folder name, in the order the look takes them: the hanging one ahead of the others.
    const std::vector<std::tuple<std::string, std::string, std::string>> refused = {
        {"b-hang.lv2", "slow-instantiate", "did not answer within 5 seconds."},
        {"crash-instantiate.lv2", "crash-instantiate", "crashed when started."},
        {"crash-run.lv2", "crash-run", "crashed when started."},
        {"huge-allocation.lv2", "huge-allocation", "needs more than 4 GB."},
        {"nan-output.lv2", "nan-output", "returned invalid audio."},
    };
    for (const auto& [name, kind, reason] : refused)
        fs::create_directory_symlink(tq::testing::hostileBundle(kind), folder / name);
    fs::create_directory_symlink(tq::testing::hostileBundle("good"), folder / "good.lv2");
    fs::create_directory_symlink("/usr/lib/lv2/mda.lv2", folder / "mda.lv2");
    setenv("LV2_PATH", folder.c_str(), 1);
    LV2World& world = LV2World::shared();

    std::vector<std::string> expected = {(folder / "a-fifo.lv2").string() + ": data.ttl is not a regular file."};
    for (const auto& [name, kind, reason] : refused)
        expected.push_back("Hostile " + kind + " (" + (folder / name).string() + "): " + reason);
    ASSERT_TRUE(world.look());
    // The bundles here and the program's own band EQ.
    EXPECT_EQ(world.lastTried(), refused.size() + 4);
    EXPECT_EQ(world.unavailable(), expected);
    EXPECT_TRUE(lists(tq::testing::hostileURI("good")));
    EXPECT_TRUE(lists("http://drobilla.net/plugins/mda/Ambience"));
    for (const auto& [name, kind, reason] : refused)
        EXPECT_FALSE(lists(tq::testing::hostileURI(kind))) << kind;
    std::vector<std::string> lines;
    for (const tq::LV2Refusal& refusal : world.lastRefusals())
        lines.push_back(refusal.line);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(world.lastRefusals()[3].folder, (folder / "crash-run.lv2").string());

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(world.look());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(world.lastTried(), 0u);
    EXPECT_EQ(world.unavailable(), expected);
    EXPECT_TRUE(lists(tq::testing::hostileURI("good")));

    world.tryAgain((folder / "crash-run.lv2").string());
    ASSERT_TRUE(world.look());
    EXPECT_EQ(world.lastTried(), 1u);
    EXPECT_EQ(world.unavailable(), expected);
    ASSERT_TRUE(world.look());
    EXPECT_EQ(world.lastTried(), 0u);
}

// What makes a remembered verdict stale: a file outside the bundle that its trial read changing,
// a cache without its header, or with a record it would never write. Each has the next look try
// again.
TEST(LV2WorldLook, ARememberedVerdictHoldsOnlyWhileItsFilesAndTheCacheStand) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-look."};
    const fs::path folder = fs::path(scratch.path()) / "lv2";
    const fs::path outside = fs::path(scratch.path()) / "shared" / "hostile.ttl";
    fs::create_directories(outside.parent_path());
    fs::copy_file(tq::testing::hostileBundle("good") + "/hostile.ttl", outside);
    makeBundle(folder / "outside.lv2", tq::testing::hostileURI("good"), "file://" + outside.string());
    setenv("LV2_PATH", folder.c_str(), 1);
    LV2World& world = LV2World::shared();
    ASSERT_TRUE(world.look());
    ASSERT_TRUE(lists(tq::testing::hostileURI("good")));
    ASSERT_TRUE(world.look());
    ASSERT_EQ(world.lastTried(), 0u);

    std::ofstream(outside, std::ios::app) << "# changed\n";
    ASSERT_TRUE(world.look());
    EXPECT_EQ(world.lastTried(), 1u);
    EXPECT_TRUE(lists(tq::testing::hostileURI("good")));

    const std::string path = LV2World::cachePath();
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(text.starts_with("Tonquill LV2 bundles 2\n"));
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string damaged = text;
        const auto at = damaged.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? damaged : damaged.replace(at, from.size(), to);
    };
    const auto good = text.find("P\t" + tq::testing::hostileURI("good"));
    ASSERT_NE(good, std::string::npos);
    const std::string record = text.substr(good, text.find('\n', good) - good);
    std::string ports = record;
    // The audio inputs' field: the sixth.
    std::size_t at = 0;
    for (int tab = 0; tab < 5; ++tab)
        at = ports.find('\t', at) + 1;
    ports.replace(at, ports.find('\t', at) - at, "4097");
    const std::vector<std::pair<std::string, std::string>> damages = {
        {"an older header", replaced("Tonquill LV2 bundles 2\n", "Tonquill LV2 bundles 1\n")},
        {"no header", replaced("Tonquill LV2 bundles 2\n", "")},
        {"too many ports", replaced(record, ports)},
        {"an unknown record", text + "Q\tx\n"},
    };
    for (const auto& [what, damaged] : damages) {
        std::ofstream(path, std::ios::trunc) << damaged;
        ASSERT_TRUE(world.look());
        EXPECT_EQ(world.lastTried(), 2u) << what;
        EXPECT_TRUE(lists(tq::testing::hostileURI("good"))) << what;
    }
}

// A URI declared by two bundles is offered once, from the first, even when the two were tried by
// different helpers (one remembered, one new).
TEST(LV2WorldLook, AURIOfTwoBundlesIsListedOnce) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-look."};
    const fs::path folder = fs::path(scratch.path()) / "lv2";
    makeBundle(folder / "a.lv2", tq::testing::hostileURI("good"), "hostile.ttl");
    fs::copy_file(tq::testing::hostileBundle("good") + "/hostile.ttl", folder / "a.lv2" / "hostile.ttl");
    setenv("LV2_PATH", folder.c_str(), 1);
    LV2World& world = LV2World::shared();
    ASSERT_TRUE(world.look());
    fs::copy(folder / "a.lv2", folder / "b.lv2", fs::copy_options::recursive);
    ASSERT_TRUE(world.look());
    ASSERT_EQ(world.lastTried(), 1u);
    const auto effects = world.effects();
    EXPECT_EQ(std::count_if(effects.begin(), effects.end(),
                            [](const auto& effect) { return effect.uri == tq::testing::hostileURI("good"); }),
              1);
    std::lock_guard lock(world.mutex());
    const LilvPlugin* plugin = world.pluginLocked(tq::testing::hostileURI("good"));
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(std::string(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin))).ends_with("/a.lv2/"));
}

} // namespace
