// Catalogue values, their coded forms and the catalogue file; the VST3 folders, bundle times and
// the rule that keeps descriptors from files away from bundles outside the scanned folders.
#include "main/plugins/VST3Catalogue.hpp"
#include "HostTestSupport.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/VST3Folders.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

using namespace tq;
using namespace tq::hosttest;
namespace fs = std::filesystem;

namespace {

VSTCatalogEntry entryWith(std::optional<std::string> categories) {
    return {"/x/A.vst3", {"A", kGainClass, std::nullopt, std::move(categories)}};
}

std::string throwsMessage(const std::function<void()>& work) {
    try {
        work();
    } catch (const PluginError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(VST3Catalogue, GroupsDropFxAndEmptyParts) {
    struct Case {
        std::optional<std::string> categories;
        std::vector<std::string> groups;
    };
    const std::vector<Case> cases = {
        {"Fx|Dynamics|EQ", {"Dynamics", "EQ"}},
        {"Fx", {"Other effects"}},
        {"", {"Other effects"}},
        {std::nullopt, {"Other effects"}},
        {"Fx||Delay|", {"Delay"}},
        {"Delay|Delay", {"Delay", "Delay"}},
        {"fx", {"fx"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryWith(c.categories).groups(), c.groups) << c.categories.value_or("(none)");
    }
}

TEST(VST3Catalogue, DescriptorValidity) {
    const std::string id(kGainClass);
    struct Case {
        std::string path;
        std::string classID;
        size_t stateBytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"/p/A.vst3", id, 0, true},
        {"/p/A.VST3", id, 0, false},
        {"/p/A.vst3/", id, 0, false},
        {"/p/A.vst3", id.substr(0, 31), 0, false},
        {"/p/A.vst3", id + "0", 0, false},
        {"/p/A.vst3", "g" + id.substr(1), 0, false},
        {"/p/A.vst3", "abcdef" + id.substr(6), 0, true},
        {"/p/A.vst3", id, kMaximumVST3StateBytes, true},
        {"/p/A.vst3", id, kMaximumVST3StateBytes + 1, false},
    };
    for (const Case& c : cases) {
        const VST3Descriptor descriptor{c.path, c.classID, "", Bytes(c.stateBytes)};
        EXPECT_EQ(throwsMessage([&] { validateVST3Descriptor(descriptor); }),
                  c.valid ? "(no error)" : "Invalid VST3 rack state.")
            << c.path << " " << c.classID << " " << c.stateBytes;
    }
}

TEST(VST3Catalogue, CodedFormsLeaveAbsentMembersOut) {
    const std::vector<VST3Class> decoded = decodeVST3Classes(
        R"([{"name":"A","classID":"X","extra":1},{"name":"B","classID":"Y","vendor":null,"categories":"Fx|EQ"}])");
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_FALSE(decoded[0].vendor);
    EXPECT_FALSE(decoded[0].categories);
    EXPECT_FALSE(decoded[1].vendor);
    EXPECT_EQ(decoded[1].categories, "Fx|EQ");
    EXPECT_EQ(encodeVST3Classes(decoded),
              R"([{"classID":"X","name":"A"},{"categories":"Fx|EQ","classID":"Y","name":"B"}])");

    const std::vector<VSTCatalogEntry> entries = {{"/a/Å.vst3", decoded[0]}, {"/b/B.vst3", decoded[1]}};
    const std::string text = encodeVST3Catalogue(entries);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(decodeVST3Catalogue(text), entries);
    // The same class in two bundles is two rows.
    EXPECT_NE(VSTCatalogEntry({"/a/A.vst3", decoded[0]}).id(),
              VSTCatalogEntry({"/b/A.vst3", decoded[0]}).id());
    EXPECT_EQ(entries[0].id(), "/a/Å.vst3X");
}

TEST(VST3Catalogue, DamagedTextsFailWithTheReadersMessage) {
    for (const std::string& text : std::vector<std::string>{"", "{}", "[1]", R"([{"name":"A"}])",
                                                            R"([{"name":"A","classID":2}])", "[{"}) {
        const std::string message = throwsMessage([&] { decodeVST3Classes(text); });
        EXPECT_NE(message, "(no error)") << text;
        EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
    }
}

TEST(VST3Catalogue, FileKeepsInstalledBundlesOnly) {
    ScratchFolder folder;
    const std::string kept = folder.file("Kept.vst3");
    fs::create_directories(kept);
    const std::string path = folder.file("Tonquill/VST3 Catalogue.json");
    const VST3Class effect{"A", kGainClass, "V", "Fx"};
    ASSERT_TRUE(saveVST3Catalogue({{kept, effect}, {folder.file("Gone.vst3"), effect}}, path));
    EXPECT_EQ(loadVST3Catalogue(path), (std::vector<VSTCatalogEntry>{{kept, effect}}));
    // Loading never rewrites the file.
    EXPECT_NE(readFile(path).find("Gone.vst3"), std::string::npos);

    writeFile(path, "[{\"path\":");
    EXPECT_TRUE(loadVST3Catalogue(path).empty());
    EXPECT_TRUE(loadVST3Catalogue(folder.file("missing.json")).empty());
}

// What a scan brings in is bounded, so a hostile bundle or catalogue file costs the window little.
TEST(VST3Catalogue, ScanResultsAndTheFileAreBounded) {
    const auto classes = [](size_t count, const std::string& name = "A") {
        std::vector<VST3Class> list(count, VST3Class{name, kGainClass, std::nullopt, std::nullopt});
        return encodeVST3Classes(list);
    };
    EXPECT_EQ(decodeVST3Classes(classes(kMaximumVST3Classes)).size(), kMaximumVST3Classes);
    EXPECT_EQ(decodeVST3Classes(classes(1, std::string(kMaximumVST3TextBytes, 'n'))).size(), 1u);
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {classes(kMaximumVST3Classes + 1), "The VST3 scan result lists more than 1024 effects."},
        {classes(1, std::string(kMaximumVST3TextBytes + 1, 'n')),
         "The VST3 class has a text longer than 4096 bytes."},
        {std::string(17, '[') + std::string(17, ']'), "The VST3 list is nested too deeply."},
        {std::string(200000, '['), "The VST3 list is nested too deeply."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(throwsMessage([&] { decodeVST3Classes(c.text); }), c.message) << c.text.substr(0, 40);
    }
    const std::vector<VSTCatalogEntry> full(kMaximumVST3CatalogueEntries + 1,
                                            {"/x/A.vst3", {"A", kGainClass, std::nullopt, std::nullopt}});
    EXPECT_EQ(throwsMessage([&] { decodeVST3Catalogue(encodeVST3Catalogue(full)); }),
              "The VST3 catalogue lists more than 4096 effects.");

    // A catalogue file that is a FIFO, a folder or too large is a missing one, at once.
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("fifo.json").c_str(), 0600), 0);
    fs::create_directory(folder.file("folder.json"));
    writeFile(folder.file("large.json"), "[]");
    fs::resize_file(folder.file("large.json"), kMaximumVST3CatalogueBytes + 1);
    for (const char* name : {"fifo.json", "folder.json", "large.json"}) {
        EXPECT_TRUE(loadVST3Catalogue(folder.file(name)).empty()) << name;
        EXPECT_NE(throwsMessage([&] { readVST3File(folder.file(name), kMaximumVST3CatalogueBytes); }),
                  "(no error)")
            << name;
    }
}

TEST(VST3Catalogue, FileLivesInTheDataFolder) {
    EnvGuard data("XDG_DATA_HOME", "/tmp/tq-data-home");
    EXPECT_EQ(vst3CataloguePath(), "/tmp/tq-data-home/Tonquill/VST3 Catalogue.json");
}

TEST(VST3Folders, DefaultsAndTheTestOverride) {
    {
        EnvGuard path("TQ_VST3_PATH", std::nullopt);
        EnvGuard home("HOME", "/home/someone");
        EXPECT_EQ(vst3Folders(),
                  (std::vector<std::string>{"/home/someone/.vst3", "/usr/lib/vst3", "/usr/local/lib/vst3"}));
    }
    EnvGuard path("TQ_VST3_PATH", "/a::/b");
    EXPECT_EQ(vst3Folders(), (std::vector<std::string>{"/a", "/b"}));
}

TEST(VST3Folders, BundlesAreFoundSortedWithoutDescending) {
    ScratchFolder root;
    const std::string user = root.file("user");
    const std::string system = root.file("system");
    for (const std::string& dir :
         std::vector<std::string>{user + "/B.vst3/Contents/Inner.vst3", user + "/Maker/A.VST3",
                                  user + "/.hidden/H.vst3", system + "/C.vst3", system + "/notabundle"}) {
        fs::create_directories(dir);
    }
    writeFile(user + "/.Dot.vst3", "");
    EXPECT_EQ(findVST3Bundles({system, user, root.file("missing")}),
              (std::vector<std::string>{system + "/C.vst3", user + "/B.vst3", user + "/Maker/A.VST3"}));
}

TEST(VST3Folders, BundleTimeIsTheNewestUnderContents) {
    ScratchFolder root;
    const std::string bundle = root.file("A.vst3");
    const std::string binary = bundle + "/Contents/x86_64-linux/A.so";
    fs::create_directories(fs::path(binary).parent_path());
    writeFile(binary, "old");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const std::string& p : std::vector<std::string>{binary, fs::path(binary).parent_path().string(),
                                                         bundle + "/Contents", bundle}) {
        fs::last_write_time(p, old);
    }
    const auto before = bundleModificationTime(bundle);
    ASSERT_TRUE(before);
    EXPECT_EQ(*before, old);
    // A replaced binary (its time, not its folder's) makes the bundle newer.
    fs::last_write_time(binary, old + std::chrono::hours(1));
    EXPECT_EQ(bundleModificationTime(bundle), old + std::chrono::hours(1));
    EXPECT_FALSE(bundleModificationTime(root.file("missing.vst3")));
}

TEST(VST3Folders, OnlyScannedBundlesUnderTheFoldersAreUsable) {
    ScratchFolder root;
    const std::string folder = root.file("vst3");
    const std::string inside = folder + "/A.vst3";
    const std::string outside = root.file("elsewhere/A.vst3");
    fs::create_directories(inside);
    fs::create_directories(outside);
    fs::create_directories(folder + "-evil/A.vst3");
    const std::vector<VSTCatalogEntry> catalogue = {
        {inside, {"A", kGainClass, {}, {}}},
        {outside, {"A", kGainClass, {}, {}}},
        {folder + "-evil/A.vst3", {"A", kGainClass, {}, {}}},
        {folder + "/Gone.vst3", {"A", kGainClass, {}, {}}},
    };
    struct Case {
        std::string path;
        std::string classID;
        bool usable;
    };
    const std::string lower = "7451e001000000010000000200000003";
    const std::vector<Case> cases = {
        {inside, kGainClass, true},
        {inside + "/", kGainClass, true},
        {folder + "/./A.vst3", lower, true},
        {inside, kLatencyClass, false},
        {outside, kGainClass, false},
        {folder + "/../elsewhere/A.vst3", kGainClass, false},
        {folder + "-evil/A.vst3", kGainClass, false},
        {folder + "/Gone.vst3", kGainClass, false},
        {"vst3/A.vst3", kGainClass, false},
    };
    for (const Case& c : cases) {
        const VST3Descriptor descriptor{c.path, c.classID, "Tq Gain", {}};
        const std::string message =
            throwsMessage([&] { checkInstalledVST3(descriptor, catalogue, {folder}); });
        EXPECT_EQ(message, c.usable
                               ? "(no error)"
                               : "Tq Gain is unavailable: it is not a scanned effect of the VST3 folders.")
            << c.path;
    }
    EXPECT_EQ(checkInstalledVST3({inside + "/", kGainClass, "", {}}, catalogue, {folder + "/"}), inside);
}
