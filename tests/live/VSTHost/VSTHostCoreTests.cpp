// The hosting core against the test effects: loading, buses, processing, latency, the bundle
// registry, separate controllers, the live parameter table and the state file.
#include "VSTTestSupport.hpp"
#include "fixtures/FixtureIDs.hpp"
#include "live/VSTHost/BundleRegistry.hpp"
#include "live/VSTHost/Frame.hpp"
#include "live/VSTHost/LiveVST.hpp"
#include "live/VSTHost/Plugin.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "tests/support/PlistBuilder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tq::vst;
using namespace tq::vsttest;

namespace {

// The failure text of an operation, or "" when it succeeds.
std::string failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const VSTFailure& failure) {
        return failure.what();
    }
    return "";
}

std::unique_ptr<Plugin> loaded(const std::string& name, const char* classID) {
    auto plugin = std::make_unique<Plugin>(bundle(name));
    plugin->load(classID);
    return plugin;
}

struct Block {
    std::vector<float> left, right, outLeft, outRight;
    float* in[2];
    float* out[2];
    explicit Block(int frames, float l = 0.0f, float r = 0.0f)
        : left(frames, l), right(frames, r), outLeft(frames, 9.0f),
          outRight(frames, 9.0f), in{left.data(), right.data()}, out{outLeft.data(), outRight.data()} {}
};

const double minusSixDB = std::pow(10.0, -6.0 / 20.0);

// Runs a python3 snippet on a file and returns what it prints (the independent plist reader).
std::string python(const std::string& script, const std::string& path) {
    ProgramResult result = runProgram({"python3", "-c", script, path});
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

} // namespace

TEST(VSTHostLoad, ProcessesMonoAndStereoThroughTheMainBus) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto plugin = loaded("TqGain", TQ_GAIN_CLASS);
        EXPECT_FALSE(plugin->separateController());
        ASSERT_NE(plugin->controller(), nullptr);
        plugin->setup(44100, channels, true);
        EXPECT_TRUE(plugin->active());
        Block block(256, 0.5f, -0.25f);
        plugin->process(block.in, block.out, 256, true);
        EXPECT_NEAR(block.outLeft[255], 0.5 * minusSixDB, 1e-6);
        if (channels == 2) {
            EXPECT_NEAR(block.outRight[0], -0.25 * minusSixDB, 1e-6);
        } else {
            EXPECT_EQ(block.outRight[0], 9.0f); // a mono effect never sees a second channel
        }
        EXPECT_EQ(plugin->projectTime(), 256);
    }
}

TEST(VSTHostLoad, SwitchesOffTheSideChainAndKeepsTheMainBus) {
    ScratchFolder folder;
    FixtureLog log(folder);
    auto plugin = loaded("TqSwap", TQ_SWAP_CLASS);
    plugin->setup(48000, 2, false);
    EXPECT_EQ(log.count("TqSwap side-chain off"), 1);
    EXPECT_EQ(log.count("TqSwap side-chain on"), 0);
    Block block(64, 1.0f, 2.0f);
    plugin->process(block.in, block.out, 64, false);
    EXPECT_EQ(block.outLeft[10], 2.0f);
    EXPECT_EQ(block.outRight[10], 1.0f);
}

TEST(VSTHostLoad, ReportsEachFailureWithItsMessage) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.file("Empty.vst3/Contents/x86_64-linux"));
    writeFile(folder.file("NotABundle.vst3"), "plain file");
    const std::string architecture =
        "Cannot load plug-in. Its architecture must match the running app (x86_64 Linux).";
    struct Case {
        std::function<void()> operation;
        std::string message;
    } cases[] = {
        {[&] { Plugin p(folder.file("Missing.vst3")); }, architecture},
        {[&] { Plugin p(folder.file("Empty.vst3")); }, architecture},
        {[&] { Plugin p(folder.file("NotABundle.vst3")); }, architecture},
        {[] { loaded("TqGain", "7451E00100000001000000020000000"); }, "Invalid VST3 class identity."},
        {[] { loaded("TqGain", "7451E001000000010000000200000003X"); }, "Invalid VST3 class identity."},
        {[] { loaded("TqGain", "ZZ51E001000000010000000200000003"); }, "Invalid VST3 class identity."},
        {[] { loaded("TqGain", TQ_SWAP_CLASS); }, "Cannot instantiate this effect."},
        {[] { loaded("TqGain", TQ_GAIN_CLASS)->setup(48000, 3, false); },
         "VST3 effects currently support mono or stereo."},
        {[] {
             Block block(16);
             loaded("TqGain", TQ_GAIN_CLASS)->process(block.in, block.out, 16, false);
         },
         "Effect has not been configured."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.operation), c.message);
    }
}

// The bundle's library, looked at before it is loaded, so the message says what is wrong with it.
TEST(VSTHostLoad, TellsWhatIsWrongWithTheLibrary) {
    ScratchFolder folder;
    const std::string good = readFile(bundle("TqGain") + "/Contents/x86_64-linux/TqGain.so");
    ASSERT_GT(good.size(), 4096u);
    const auto patched = [&](size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::string notAPlugin = "Not a VST3 plug-in.";
    const std::string damaged = "Cannot load plug-in. Its library is damaged.";
    const std::string architecture =
        "Cannot load plug-in. Its architecture must match the running app (x86_64 Linux).";
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // none: made below
        std::string message;
    } cases[] = {
        {"Text", std::string("#!/bin/sh\necho not a library\n"), notAPlugin},
        {"Folder", std::nullopt, notAPlugin},
        {"Fifo", std::nullopt, notAPlugin},
        {"Empty", std::string(), notAPlugin},
        {"Magic", good.substr(0, 3), damaged},
        {"Header", good.substr(0, 40), damaged},
        {"Segments", good.substr(0, 3000), damaged},
        {"Tail", good.substr(0, good.size() - 100), damaged},
        {"Arm", patched(18, char(183)), architecture}, // e_machine EM_AARCH64
        {"Class32", patched(4, 1), architecture},      // ELFCLASS32
        {"BigEndian", patched(5, 2), architecture},    // ELFDATA2MSB
        {"Object", patched(16, 1), notAPlugin},        // e_type ET_REL
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const std::string libraries = folder.file(name + ".vst3/Contents/x86_64-linux");
        std::filesystem::create_directories(libraries);
        const std::string library = libraries + "/" + name + ".so";
        if (c.bytes) {
            writeFile(library, *c.bytes);
        } else if (name == "Folder") {
            std::filesystem::create_directory(library);
        } else {
            ASSERT_EQ(::mkfifo(library.c_str(), 0600), 0);
        }
        // A FIFO with no writer would block a plain open: the check must not wait on it.
        EXPECT_EQ(failureOf([&] { Plugin p(folder.file(name + ".vst3")); }), c.message) << name;
    }
    // The intact library still loads from its own bundle name.
    std::filesystem::create_directories(folder.file("Good.vst3/Contents/x86_64-linux"));
    writeFile(folder.file("Good.vst3/Contents/x86_64-linux/Good.so"), good);
    EXPECT_EQ(failureOf([&] { Plugin p(folder.file("Good.vst3")); }), "");
}

TEST(VSTHostLoad, ReportsLatencyAndDelaysByIt) {
    auto plugin = loaded("TqLatency", TQ_LATENCY_CLASS);
    EXPECT_EQ(plugin->controller(), nullptr);
    plugin->setup(48000, 1, true);
    EXPECT_EQ(plugin->processor()->getLatencySamples(), 512u);
    Block block(1024);
    block.left[3] = 1.0f;
    plugin->process(block.in, block.out, 1024, true);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(block.outLeft[static_cast<size_t>(i)], i == 515 ? 1.0f : 0.0f) << i;
    }
}

TEST(VSTHostLoad, ReconfiguresAfterDeactivating) {
    auto plugin = loaded("TqGain", TQ_GAIN_CLASS);
    plugin->setup(48000, 2, false);
    Block block(128, 1.0f, 1.0f);
    plugin->process(block.in, block.out, 128, false);
    plugin->deactivate();
    EXPECT_FALSE(plugin->active());
    EXPECT_EQ(plugin->projectTime(), 0);
    plugin->setup(96000, 1, false);
    plugin->process(block.in, block.out, 128, false);
    EXPECT_NEAR(block.outLeft[0], minusSixDB, 1e-6);
}

TEST(VSTHostRegistry, RunsEntryForTheFirstUserAndExitAfterTheLast) {
    ScratchFolder folder;
    FixtureLog log(folder);
    const std::string path = bundle("TqGain");
    // A second spelling of the same bundle is the same module: one registry entry.
    const std::string link = folder.file("Linked.vst3");
    std::filesystem::create_directory_symlink(path, link);
    {
        Plugin first(path);
        EXPECT_EQ(BundleRegistry::users(path), 1);
        {
            Plugin second(link + "/");
            EXPECT_EQ(BundleRegistry::users(path), 2);
        }
        EXPECT_EQ(log.count("TqGain exit"), 0);
    }
    EXPECT_EQ(BundleRegistry::users(path), 0);
    EXPECT_EQ(log.count("TqGain entry"), 1);
    EXPECT_EQ(log.count("TqGain exit"), 1);
}

TEST(VSTHostRegistry, AFailedEntryIsRolledBackSoTheNextLoadInitialisesAfresh) {
    ScratchFolder folder;
    FixtureLog log(folder);
    const std::string path = bundle("TqBadEntry");
    unsetenv("TQ_FIXTURE_ENTRY_OK");
    EXPECT_EQ(failureOf([&] { Plugin p(path); }), "Plug-in bundle initialization failed.");
    EXPECT_EQ(failureOf([&] { Plugin p(path); }), "Plug-in bundle initialization failed.");
    EXPECT_EQ(BundleRegistry::users(path), 0);
    EXPECT_EQ(log.count("TqBadEntry entry-failed"), 2);

    setenv("TQ_FIXTURE_ENTRY_OK", "1", 1);
    {
        auto plugin = loaded("TqBadEntry", TQ_BADENTRY_CLASS);
        plugin->setup(48000, 2, false);
        Block block(32, 0.125f, 0.25f);
        plugin->process(block.in, block.out, 32, false);
        EXPECT_EQ(block.outRight[31], 0.25f);
    }
    unsetenv("TQ_FIXTURE_ENTRY_OK");
    EXPECT_EQ(log.count("TqBadEntry entry"), 1);
    EXPECT_EQ(log.count("TqBadEntry exit"), 1);
}

TEST(VSTHostController, ConnectsAndTerminatesASeparateController) {
    ScratchFolder folder;
    FixtureLog log(folder);
    {
        auto plugin = loaded("TqSplit", TQ_SPLIT_CLASS);
        EXPECT_TRUE(plugin->separateController());
        ASSERT_NE(plugin->controller(), nullptr);
        // The controller took the processor's state: its "Level" shows the processor's 0.5.
        EXPECT_EQ(plugin->controller()->getParamNormalized(7), 0.5);
        EXPECT_EQ(log.count("TqSplit controller connected"), 1);
        EXPECT_EQ(log.count("TqSplit processor connected"), 1);
    }
    EXPECT_EQ(log.count("TqSplit processor disconnected"), 1);
    EXPECT_EQ(log.count("TqSplit controller terminated"), 1);
}

TEST(VSTHostController, QueuesEditsForTheNextBlockWhenNotLive) {
    auto plugin = loaded("TqSplit", TQ_SPLIT_CLASS);
    plugin->setup(48000, 2, false);
    plugin->handler().performEdit(7, 0.25);
    plugin->handler().performEdit(7, 0.125); // the same id keeps one queue, the last value
    EXPECT_EQ(plugin->handler().getParameterCount(), 1);
    Block block(64, 1.0f, 1.0f);
    plugin->process(block.in, block.out, 64, false);
    EXPECT_EQ(block.outLeft[0], 0.125f);
    EXPECT_EQ(plugin->handler().getParameterCount(), 0); // delivered, then deleted
}

TEST(VSTHostChanges, QueuesKeepOnePointAndLiveChangesNeverGrow) {
    Queue queue(5, 0.5);
    Steinberg::int32 offset = -1;
    Steinberg::Vst::ParamValue value = 0;
    EXPECT_EQ(queue.getPoint(0, offset, value), Steinberg::kResultOk);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(queue.getPoint(1, offset, value), Steinberg::kInvalidArgument);
    Steinberg::int32 index = -1;
    EXPECT_EQ(queue.addPoint(300, 0.75, index), Steinberg::kResultOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(queue.getPointCount(), 1);

    LiveChanges live;
    for (int i = 0; i < LiveChanges::capacity; ++i) {
        ASSERT_NE(live.addParameterData(static_cast<Steinberg::Vst::ParamID>(i), index), nullptr);
        EXPECT_EQ(index, i);
    }
    EXPECT_EQ(live.addParameterData(9999, index), nullptr);
    EXPECT_EQ(live.getParameterData(LiveChanges::capacity), nullptr);
    EXPECT_EQ(live.getParameterData(-1), nullptr);
}

TEST(VSTHostFrame, RefusesEditorSizesBelow100By50) {
    struct Recorder : FrameHost {
        int width = 0, height = 0;
        void resizeContent(int w, int h) override { width = w, height = h; }
    } recorder;
    Frame frame(&recorder, nullptr);
    Steinberg::ViewRect narrow(0, 0, 99, 400);
    Steinberg::ViewRect smallest(0, 0, 100, 50);
    EXPECT_EQ(frame.resizeView(nullptr, nullptr), Steinberg::kInvalidArgument);
    EXPECT_EQ(frame.resizeView(nullptr, &narrow), Steinberg::kInvalidArgument);
    EXPECT_EQ(recorder.width, 0);
    EXPECT_EQ(frame.resizeView(nullptr, &smallest), Steinberg::kResultOk);
    EXPECT_EQ(recorder.width, 100);
    EXPECT_EQ(recorder.height, 50);
}

// More than 512 changed parameters reach the processor 512 per block, in table order.
TEST(VSTHostLiveTable, DeliversEveryChangedParameterAcrossBlocks) {
    LiveVST effect(bundle("TqMany"), TQ_MANY_CLASS, "");
    effect.configure(2, 48000);
    auto run = [&](Block& block) { return effect.process(block.left.data(), block.right.data(), 1024); };

    Block first(1024);
    ASSERT_TRUE(run(first));
    ASSERT_EQ(first.left[0], 512.0f);
    for (int k = 0; k < 512; ++k) {
        ASSERT_EQ(first.left[static_cast<size_t>(1 + k)], static_cast<float>(k));
        ASSERT_FLOAT_EQ(first.right[static_cast<size_t>(1 + k)], (k % 100) / 100.0f);
    }
    Block second(1024);
    ASSERT_TRUE(run(second));
    ASSERT_EQ(second.left[0], 89.0f);
    EXPECT_EQ(second.left[1], 512.0f);
    EXPECT_EQ(second.left[88], 599.0f);
    EXPECT_EQ(second.left[89], -1.0f); // id 4000000000, the last entry
    Block third(1024);
    ASSERT_TRUE(run(third));
    EXPECT_EQ(third.left[0], 0.0f);

    // An editor edit of a known id arrives alone in the next block; an unknown id changes nothing.
    effect.plugin().handler().performEdit(1007, 0.875);
    effect.plugin().handler().performEdit(77, 0.5);
    Block fourth(1024);
    ASSERT_TRUE(run(fourth));
    EXPECT_EQ(fourth.left[0], 1.0f);
    EXPECT_EQ(fourth.left[1], 7.0f);
    EXPECT_EQ(fourth.right[1], 0.875f);
    effect.plugin().handler().performEdit(77, 0.5);
    Block fifth(1024);
    ASSERT_TRUE(run(fifth));
    EXPECT_EQ(fifth.left[0], 0.0f);
}

class VSTState : public ::testing::Test {
  protected:
    ScratchFolder folder;
    std::string state = folder.file("state.plist");
};

TEST_F(VSTState, WritesABinaryPropertyListThatPlistutilReads) {
    auto plugin = loaded("TqGain", TQ_GAIN_CLASS);
    plugin->save(state);
    EXPECT_EQ(readFile(state).substr(0, 8), "bplist00");
    ProgramResult xml = runProgram({"plistutil", "-i", state, "-f", "xml"});
    ASSERT_EQ(xml.status, 0) << xml.output;
    EXPECT_NE(xml.output.find("<key>component</key>"), std::string::npos);
    EXPECT_NE(xml.output.find("<key>controller</key>"), std::string::npos);
    EXPECT_NE(xml.output.find("<key>parameters</key>"), std::string::npos);
    EXPECT_NE(xml.output.find("<key>0</key>"), std::string::npos);
    EXPECT_NE(xml.output.find("<real>0.5"), std::string::npos);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(VSTState, AnEffectWithoutControllerSavesOnlyItsComponent) {
    loaded("TqLatency", TQ_LATENCY_CLASS)->save(state);
    EXPECT_EQ(python("import plistlib,sys; print(sorted(plistlib.load(open(sys.argv[1],'rb'))))", state),
              "['component']\n");
}

TEST_F(VSTState, RestoresEveryParameterBitForBit) {
    {
        auto plugin = loaded("TqMany", TQ_MANY_CLASS);
        Steinberg::Vst::IEditController* controller = plugin->controller();
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i) {
            Steinberg::Vst::ParameterInfo info{};
            ASSERT_EQ(controller->getParameterInfo(i, info), Steinberg::kResultOk);
            controller->setParamNormalized(info.id, std::nextafter(i / 601.0, 1.0));
        }
        plugin->save(state);
    }
    // An independent reader sees the big id as the decimal key and the exact values.
    EXPECT_EQ(python("import plistlib,sys; p=plistlib.load(open(sys.argv[1],'rb'))['parameters'];"
                     "print(len(p), p['4000000000'].hex(), p['1001'].hex())",
                     state),
              "601 " + std::string("0x1.ff25e8ff92f49p-1") + " " + "0x1.b42e00da17008p-10\n");

    auto restored = loaded("TqMany", TQ_MANY_CLASS);
    restored->restore(state);
    Steinberg::Vst::IEditController* controller = restored->controller();
    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i) {
        Steinberg::Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), Steinberg::kResultOk);
        ASSERT_EQ(controller->getParamNormalized(info.id), std::nextafter(i / 601.0, 1.0)) << i;
    }
    // The values are queued for the processor too.
    EXPECT_EQ(restored->handler().getParameterCount(), 601);
}

TEST_F(VSTState, ReadsXMLAndSkipsNonFiniteOrMalformedEntries) {
    writeFile(state, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<plist version=\"1.0\"><dict>"
                     "<key>parameters</key><dict>"
                     "<key>1</key><real>nan</real>"
                     "<key>x1</key><real>0.0</real>"
                     "<key>4294967297</key><real>0.0</real>"
                     "</dict></dict></plist>\n");
    auto plugin = loaded("TqSwap", TQ_SWAP_CLASS);
    plugin->restore(state);
    // NaN and the non-decimal key are skipped; 4294967297 is id 1 truncated to 32 bits.
    EXPECT_EQ(plugin->controller()->getParamNormalized(1), 0.0);
    EXPECT_EQ(plugin->handler().getParameterCount(), 1);
}

TEST_F(VSTState, RefusesDamagedFilesAndRefusedStates) {
    auto plugin = loaded("TqSwap", TQ_SWAP_CLASS);
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"not a property list", "Invalid VST3 saved state."},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", "Invalid VST3 saved state."},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>component</key><string>x</string>"
         "</dict></plist>",
         "Invalid VST3 saved state."},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>component</key><data>AAAA</data>"
         "</dict></plist>",
         "Plug-in rejected its saved processing state."},
        {"", "Invalid VST3 saved state."},
    };
    for (const Case& c : cases) {
        writeFile(state, c.bytes);
        EXPECT_EQ(failureOf([&] { plugin->restore(state); }), c.message) << c.bytes;
    }
}

// A binary property list of the given objects, object 0 its root, with one-byte offsets and
// references; the offset of the last object is listed `aliases` more times.
std::string binaryList(const std::vector<std::string>& objects, size_t aliases = 0) {
    std::string bytes = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        offsets += char(bytes.size());
        bytes += object;
    }
    offsets += std::string(aliases, offsets.back());
    const size_t table = bytes.size();
    bytes += offsets + std::string(6, '\0') + "\x01\x01";
    for (uint64_t field : {uint64_t(offsets.size()), uint64_t(0), uint64_t(table)})
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += char((field >> shift) & 0xFF);
    return bytes;
}

// {"parameters": {key: 0.5}}, the key and the inner dictionary's head given as their bytes.
std::string parameterList(const std::string& key, const std::string& dictionary = "\xD1\x03\x04") {
    return binaryList(
        {"\xD1\x01\x02", "Zparameters", dictionary, key, std::string("\x23\x3F\xE0\0\0\0\0\0\0", 9)});
}

TEST_F(VSTState, RefusesABinaryListWhoseKeysTheParserCannotHandOut) {
    auto plugin = loaded("TqSwap", TQ_SWAP_CLASS);
    // The well-formed list goes through: parameter 1 takes 0.5.
    writeFile(state, parameterList("Q1"));
    ASSERT_EQ(failureOf([&] { plugin->restore(state); }), "");
    EXPECT_EQ(plugin->controller()->getParamNormalized(1), 0.5);

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a NUL inside an ASCII key", parameterList(std::string("S1\0002", 4))},
        {"a NUL inside a UTF-16 key", parameterList(std::string("\x62\x00\x31\x00\x00", 5))},
        {"an integer for a key", parameterList(std::string("\x10\x01", 2))},
        {"a key beyond the objects", parameterList("Q1", "\xD1\x09\x04")},
        {"a string longer than the file", parameterList("\x5F\x10\3771")},
        {"a dictionary longer than the file", parameterList("Q1", "\xDF\x10\x7F\x03\x04")},
        // A thousand entries of the offset table name one long string: reading each would take
        // the square of the file's size.
        {"objects that overlap", binaryList({"\xD1\x01\x02", "Zparameters",
                                             "\x5F\x11\x01" + std::string(1, '\0') + std::string(256, '7')},
                                            1000)},
    };
    for (const auto& c : cases) {
        writeFile(state, c.bytes);
        EXPECT_EQ(failureOf([&] { plugin->restore(state); }), "Invalid VST3 saved state.") << c.name;
    }
}

// {"parameters": [[...[]...]]}: `depth` containers in all, the root dictionary counted.
// `comment` goes in a comment before the key.
std::string xmlNesting(size_t depth, const std::string& comment = "") {
    std::string opening, closing;
    for (size_t i = 1; i < depth; ++i) {
        opening += "<array>";
        closing += "</array>";
    }
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" +
           (comment.empty() ? "" : "<!--" + comment + "-->") + "<key>parameters</key>" + opening + closing +
           "</dict></plist>";
}

// The same as a binary list.
std::string binaryNesting(uint32_t depth) {
    tq::testsupport::PlistBuilder list;
    std::uint32_t inner = list.addArray({});
    for (uint32_t level = 2; level < depth; ++level)
        inner = list.addArray({inner});
    const std::uint32_t root =
        list.add(tq::testsupport::PlistBuilder::dictionary({list.string("parameters")}, {inner}));
    const std::vector<std::uint8_t> bytes = list.bytes(root);
    return std::string(bytes.begin(), bytes.end());
}

// libplist parses containers recursively and copies an object for every reference to it: nesting
// and expansion are refused before it runs, quickly and without a crash.
TEST_F(VSTState, RefusesListsNestedTooDeepOrExpandingPastTheirSize) {
    auto plugin = loaded("TqSwap", TQ_SWAP_CLASS);
    // 40 arrays, each holding the next one twice: a tree of 2^40 nodes from 200 bytes.
    std::vector<std::string> doubling = {"\xD1\x01\x02", "Zparameters"};
    for (int level = 0; level < 40; ++level)
        doubling.push_back(std::string("\xA2") + char(3 + level) + char(3 + level));
    doubling.push_back("\x08");
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"XML 128 deep", xmlNesting(128), ""},
        {"XML 129 deep", xmlNesting(129), "Invalid VST3 saved state."},
        {"XML 200000 deep", xmlNesting(200000), "Invalid VST3 saved state."},
        {"XML tags in a comment", xmlNesting(3, std::string(1000, '<') + "<array><dict>"), ""},
        {"binary 128 deep", binaryNesting(128), ""},
        {"binary 129 deep", binaryNesting(129), "Invalid VST3 saved state."},
        {"binary 200000 deep", binaryNesting(200000), "Invalid VST3 saved state."},
        {"binary references doubling", binaryList(doubling), "Invalid VST3 saved state."},
        {"binary reference cycle", binaryList({"\xD1\x01\x02", "Zparameters", "\xA1\x02"}),
         "Invalid VST3 saved state."},
        // Fewer nodes than bytes, but 2.8 GB once libplist has built them.
        {"binary state of 30 MB building 2.8 GB",
         [] {
             const std::vector<std::uint8_t> list = tq::testsupport::expandingPluginState();
             return std::string(list.begin(), list.end());
         }(),
         "Invalid VST3 saved state."},
    };
    for (const auto& c : cases) {
        writeFile(state, c.bytes);
        EXPECT_EQ(failureOf([&] { plugin->restore(state); }), c.message) << c.name;
    }
}

TEST_F(VSTState, OnlyAMissingFileMeansNothingToRestore) {
    auto plugin = loaded("TqGain", TQ_GAIN_CLASS);
    EXPECT_EQ(failureOf([&] { plugin->restore(folder.file("none.plist")); }), "");
    // A file that exists but cannot be read is a failure, never "defaults".
    std::filesystem::create_directory(state);
    EXPECT_EQ(failureOf([&] { plugin->restore(state); }), "Cannot read VST3 saved state.");
    // A FIFO without a writer is refused at once, not waited on.
    const std::string fifo = folder.file("fifo.plist");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(failureOf([&] { plugin->restore(fifo); }), "Cannot read VST3 saved state.");
}

TEST_F(VSTState, NeverWritesMoreThan32MiBAndKeepsTheOldFile) {
    auto plugin = loaded("TqLatency", TQ_LATENCY_CLASS);
    writeFile(state, "old");
    setenv("TQ_FIXTURE_STATE_BYTES", "33554432", 1);
    const std::string message = failureOf([&] { plugin->save(state); });
    unsetenv("TQ_FIXTURE_STATE_BYTES");
    EXPECT_EQ(message, "Cannot save VST3 settings.");
    EXPECT_EQ(readFile(state), "old");
    EXPECT_EQ(failureOf([&] { plugin->save(folder.file("no/such/folder/state.plist")); }),
              "Cannot save VST3 settings.");
    EXPECT_EQ(failureOf([&] { plugin->save(state); }), "");
}
