// The application's side: scanning the VST3 folders into the catalogue through the helper, and
// rendering clips through a rack slot's effect in the helper.
#include "main/plugins/VST3Render.hpp"
#include "HostTestSupport.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace tq;
using namespace tq::hosttest;
namespace fs = std::filesystem;

namespace {

AudioClip testClip(size_t channels, int64_t frames, double rate = 48000) {
    std::vector<Samples> samples(channels, Samples(size_t(frames)));
    for (size_t c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < frames; ++i) {
            samples[c][size_t(i)] = float(std::sin(0.003 * double(i) * double(c + 1))) * 0.8f;
        }
    }
    return AudioClip::fromSamples(std::move(samples), rate);
}

std::string failure(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

// Every test works in its own VST3 folder, data folder and fixture log, with the helper found in
// the build's program folder.
class VST3Side : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string folder = scratch.file("vst3");
    EnvGuard tools{"TQ_TOOL_DIR", tq::testsupport::binDir()};
    EnvGuard path{"TQ_VST3_PATH", folder};
    EnvGuard log{"TQ_FIXTURE_LOG", scratch.file("fixture.log")};
    std::string cataloguePath = scratch.file("catalogue/VST3 Catalogue.json");

    void install(const std::string& name) {
        fs::create_directories(folder);
        copyTree(fixture(name), folder + "/" + name + ".vst3");
    }
    std::vector<std::string> logLines() { return readLines(scratch.file("fixture.log")); }
    int entries(const std::string& module) {
        const auto lines = logLines();
        return int(std::count(lines.begin(), lines.end(), module + " entry"));
    }
};

} // namespace

TEST_F(VST3Side, ScanReusesUnchangedBundlesAndRescansChangedOnes) {
    fs::create_directories(folder + "/Maker");
    install("TqGain");
    install("TqLatency");
    copyTree(fixture("TqBadEntry"), folder + "/Maker/TqBadEntry.vst3");
    std::vector<std::tuple<int, int, size_t>> progress;
    VST3ScanResult first = scanVST3Bundles(
        {}, false,
        [&](int k, int n, const VST3ScanResult& sofar) {
            progress.emplace_back(k, n, sofar.catalogue.size());
        },
        vst3Folders(), cataloguePath);
    ASSERT_EQ(first.catalogue.size(), 2u);
    EXPECT_EQ(first.catalogue[0].path, folder + "/TqGain.vst3");
    EXPECT_EQ(first.catalogue[0].effect, (VST3Class{"Tq Gain", kGainClass, "Tonquill Fixtures", "Fx"}));
    EXPECT_EQ(first.catalogue[1].path, folder + "/TqLatency.vst3");
    EXPECT_EQ(first.issues,
              (std::vector<std::string>{"TqBadEntry.vst3: Plug-in bundle initialization failed.\n"}));
    EXPECT_EQ(progress, (std::vector<std::tuple<int, int, size_t>>{{1, 3, 0}, {2, 3, 1}, {3, 3, 2}}));
    EXPECT_EQ(loadVST3Catalogue(cataloguePath), first.catalogue);

    // Unchanged bundles cost no helper run; the failed one is tried again.
    fs::remove(scratch.file("fixture.log"));
    const VST3ScanResult second = scanVST3Bundles(first.catalogue, false, {}, vst3Folders(), cataloguePath);
    EXPECT_EQ(second.catalogue, first.catalogue);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"TqBadEntry entry-failed"}));

    // A binary replaced inside an old folder counts as a change.
    const std::string binary = folder + "/TqGain.vst3/Contents/x86_64-linux/TqGain.so";
    fs::last_write_time(binary, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    fs::remove(scratch.file("fixture.log"));
    scanVST3Bundles(second.catalogue, false, {}, vst3Folders(), cataloguePath);
    EXPECT_EQ(entries("TqGain"), 1);
    EXPECT_EQ(entries("TqLatency"), 0);

    // A forced scan runs the helper for every bundle; a removed bundle leaves the catalogue.
    fs::remove_all(folder + "/Maker");
    fs::remove(scratch.file("fixture.log"));
    const VST3ScanResult forced = scanVST3Bundles(second.catalogue, true, {}, vst3Folders(), cataloguePath);
    EXPECT_EQ(entries("TqGain"), 1);
    EXPECT_EQ(entries("TqLatency"), 1);
    EXPECT_EQ(forced.catalogue, first.catalogue);
    EXPECT_TRUE(forced.issues.empty());
}

TEST_F(VST3Side, ScanWithoutTheHelperReportsEachBundle) {
    install("TqGain");
    EnvGuard noTools("TQ_TOOL_DIR", scratch.path());
    const VST3ScanResult result = scanVST3Bundles({}, false, {}, vst3Folders(), cataloguePath);
    EXPECT_TRUE(result.catalogue.empty());
    EXPECT_EQ(result.issues, (std::vector<std::string>{"TqGain.vst3: VST3 scanner is missing."}));
    // Even an empty result is a completed scan.
    EXPECT_EQ(readFile(cataloguePath), "[]");
}

class VST3Render : public VST3Side {
  protected:
    std::vector<VSTCatalogEntry> catalogue;
    void SetUp() override {
        install("TqGain");
        install("TqLatency");
        install("TqNaN");
        catalogue = scanVST3Bundles({}, false, {}, vst3Folders(), cataloguePath).catalogue;
        ASSERT_EQ(catalogue.size(), 3u);
        fs::remove(scratch.file("fixture.log"));
    }
    // A rack slot as adding the effect makes it: the state is the effect's defaults, saved by
    // the helper, unless one is given.
    VST3Descriptor slot(const std::string& name, const std::string& classID,
                        const std::optional<std::string>& state = std::nullopt) {
        const std::string bundle = folder + "/" + name + ".vst3";
        std::string bytes;
        if (state) {
            bytes = *state;
        } else {
            const std::string file = scratch.file("default-state");
            EXPECT_EQ(runHelper({"state", bundle, classID, file}), "");
            bytes = exists(file) ? readFile(file) : "";
            std::filesystem::remove(file);
        }
        return {bundle, classID, name, Bytes(bytes.begin(), bytes.end())};
    }
    // No scratch folder of the runner or of the render is left in the temporary folder.
    void expectNoScratchLeft() {
        const char* tmp = std::getenv("TMPDIR");
        for (const auto& item : fs::directory_iterator(tmp != nullptr && *tmp ? tmp : "/tmp")) {
            const std::string name = item.path().filename().string();
            EXPECT_TRUE(name.rfind("Tonquill-", 0) != 0 || item.path() == scratch.path()) << name;
        }
    }
};

TEST_F(VST3Render, GainMatchesTheSameGainAppliedToTheClip) {
    EnvGuard tmp("TMPDIR", scratch.path());
    const AudioClip clip = testClip(2, 20000, 44100);
    const AudioClip result = renderVST3(slot("TqGain", kGainClass), clip, catalogue);
    ASSERT_EQ(result.channelCount(), 2u);
    EXPECT_EQ(result.rate, 44100);
    const double factor = std::pow(10.0, -6.0 / 20.0);
    for (size_t c = 0; c < 2; ++c) {
        ASSERT_EQ(result.channel(c).size(), clip.channel(c).size());
        for (size_t i = 0; i < clip.channel(c).size(); ++i) {
            ASSERT_NEAR(result.channel(c)[i], clip.channel(c)[i] * factor, 1e-6) << c << " " << i;
        }
    }
    // The slot's state decides the setting; the clip is not changed.
    const AudioClip quieter = renderVST3(slot("TqGain", kGainClass, gainState(0.25)), clip, catalogue);
    EXPECT_NEAR(quieter.channel(0)[100], clip.channel(0)[100] * std::pow(10.0, -9.0 / 20.0), 1e-6);
    EXPECT_EQ(clip.channel(0)[100], testClip(2, 20000, 44100).channel(0)[100]);
    expectNoScratchLeft();
}

TEST_F(VST3Render, LatencyIsCompensatedAndTheStoredCatalogueServes) {
    saveVST3Catalogue(catalogue);
    const AudioClip clip = testClip(2, 3000, 96000);
    const AudioClip result = renderVST3(slot("TqLatency", kLatencyClass), clip);
    EXPECT_EQ(result.rate, 96000);
    EXPECT_EQ(result.channel(0), clip.channel(0));
    EXPECT_EQ(result.channel(1), clip.channel(1));
}

TEST_F(VST3Render, FailuresBeforeAndInTheHelper) {
    EnvGuard tmp("TMPDIR", scratch.path());
    struct Case {
        const char* name;
        VST3Descriptor descriptor;
        AudioClip clip;
        std::string message;
        bool helperRuns;
    };
    VST3Descriptor shortID = slot("TqGain", kGainClass);
    shortID.classID.pop_back();
    const std::vector<Case> cases = {
        {"5.1 clip", slot("TqGain", kGainClass), testClip(6, 100),
         "VST3 rack effects currently accept mono or stereo audio.", false},
        {"31-digit class id", shortID, testClip(2, 100), "Invalid VST3 rack state.", false},
        {"class not scanned", slot("TqGain", kLatencyClass, gainState(0.5)), testClip(2, 100),
         "TqGain is unavailable: it is not a scanned effect of the VST3 folders.", false},
        {"601 s", slot("TqGain", kGainClass), testClip(1, 60100, 100),
         "VST3 source exceeds mono/stereo or 10 minute limit.", true},
        {"NaN output", slot("TqNaN", kNaNClass), testClip(1, 100), "Effect returned invalid samples.", true},
        {"damaged state", slot("TqGain", kGainClass, "garbage"), testClip(1, 100),
         "Invalid VST3 saved state.", true},
    };
    for (const Case& c : cases) {
        fs::remove(scratch.file("fixture.log"));
        EXPECT_EQ(failure([&] { renderVST3(c.descriptor, c.clip, catalogue); }), c.message) << c.name;
        EXPECT_EQ(!logLines().empty(), c.helperRuns) << c.name;
    }
    expectNoScratchLeft();

    EnvGuard noTools("TQ_TOOL_DIR", scratch.file("nothing"));
    EXPECT_EQ(failure([&] { renderVST3(slot("TqGain", kGainClass), testClip(1, 10), catalogue); }),
              "A bundled audio component is missing. Reinstall Lorvane Brindlewick.");
}

// What the status line shows of a failed helper's log: its last line holding text, whole words of
// it that fit, and a crash said as such.
TEST(VST3HelperFailure, TheLastLineOfTheLogFitsTheStatusLine) {
    // What the runner keeps of a helper that wrote one long line: its last 1800 bytes.
    std::string chatter = "ssertion";
    while (chatter.size() < 1800)
        chatter += " failure: \"outparamsptr != nullptr\" in file ../../distrho/plugin.cpp, line 12";
    chatter.resize(1800);
    const std::string longest = helperFailureText("Noisy", chatter);
    struct Case {
        const char* name;
        std::string log;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"one line", "Effect returned invalid samples.\n", "Effect returned invalid samples."},
        {"last of several", "plug-in: debug 1\nplug-in: debug 2\nInvalid VST3 saved state.\n\n  \n",
         "Invalid VST3 saved state."},
        {"crash", "probe: outparamsptr != nullptr\n\nThe plug-in crashed (signal 11).\n", "Noisy crashed (signal 11)."},
        {"not a crash line", "The plug-in crashed (signal eleven).\n", "The plug-in crashed (signal eleven)."},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helperFailureText("Noisy", c.log), c.shown) << c.name;
    // A log that is one long line, cut by the runner inside a word: whole words from its start.
    const std::string ellipsis = "…";
    const auto characters = std::count_if(longest.begin(), longest.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    EXPECT_LE(characters, 160);
    ASSERT_GT(longest.size(), ellipsis.size());
    EXPECT_EQ(longest.substr(longest.size() - ellipsis.size()), ellipsis);
    EXPECT_EQ(longest.rfind("failure: ", 0), 0u) << longest;
    const std::string words = longest.substr(0, longest.size() - ellipsis.size());
    EXPECT_NE(chatter.find(words + " "), std::string::npos) << longest;
}

TEST_F(VST3Render, RemovedBundleIsUnavailable) {
    const VST3Descriptor gain = slot("TqGain", kGainClass);
    fs::remove_all(folder + "/TqGain.vst3");
    EXPECT_EQ(failure([&] { renderVST3(gain, testClip(1, 10), catalogue); }),
              "TqGain is unavailable: it is not a scanned effect of the VST3 folders.");
}

TEST_F(VST3Render, DocumentNamingABundleElsewhereLoadsNothing) {
    // The same effect copied outside the VST3 folders, even with a catalogue row of its own.
    const std::string elsewhere = scratch.file("downloads/TqGain.vst3");
    fs::create_directories(scratch.file("downloads"));
    copyTree(fixture("TqGain"), elsewhere);
    catalogue.push_back({elsewhere, catalogue[0].effect});
    for (const std::string& path :
         std::vector<std::string>{elsewhere, folder + "/../downloads/TqGain.vst3"}) {
        // A rack file as a document stores it.
        nlohmann::json slotJson = {
            {"id", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
            {"kind", std::string(EffectKind(EffectKind::vst3).rawValue())},
            {"enabled", true},
            {"values", nlohmann::json::object()},
            {"vst3", {{"path", path}, {"classID", kGainClass}, {"name", "Tq Gain"}, {"state", ""}}}};
        const RackEffect effect = decodeRackEffect(JsonContainer(std::as_const(slotJson)));
        ASSERT_TRUE(effect.vst3);
        EXPECT_EQ(failure([&] { renderVST3(*effect.vst3, testClip(2, 100), catalogue); }),
                  "Tq Gain is unavailable: it is not a scanned effect of the VST3 folders.")
            << path;
    }
    EXPECT_TRUE(logLines().empty());
}
