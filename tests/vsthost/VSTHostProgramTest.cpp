// The host helper program on its own: command line, scan results, state files and the render
// operation, run as a child process through the application's runner, as the application runs it.
#include "HostTestSupport.hpp"
#include "tests/support/PlistBuilder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

using namespace tq;
using namespace tq::hosttest;
using Json = nlohmann::json;

namespace {

// Writes a file (32-bit float WAV unless told) with `channels` interleaved channels of a
// ramp-like signal.
void writeSignal(const std::string& path, int channels, int rate, int64_t frames,
                 int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            samples[size_t(i * channels + c)] = float(std::sin(0.01 * double(i) * (c + 1))) * 0.5f;
        }
    }
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

struct Signal {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
};

Signal readSignal(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Signal signal;
    if (file == nullptr) {
        return signal;
    }
    signal.channels = info.channels;
    signal.rate = info.samplerate;
    signal.format = info.format;
    signal.samples.resize(size_t(info.frames * info.channels));
    sf_readf_float(file, signal.samples.data(), info.frames);
    sf_close(file);
    return signal;
}

// A binary property list of arrays nested `depth` deep, each holding the next one.
std::string nestedArrays(uint32_t depth) {
    testsupport::PlistBuilder list;
    std::uint32_t inner = list.addArray({});
    for (uint32_t level = 1; level < depth; ++level)
        inner = list.addArray({inner});
    const std::vector<std::uint8_t> bytes = list.bytes(inner);
    return std::string(bytes.begin(), bytes.end());
}

class HostProgram : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    EnvGuard log{"TQ_FIXTURE_LOG", scratch.file("fixture.log")};
};

} // namespace

TEST_F(HostProgram, CommandLineErrors) {
    const std::string gain = fixture("TqGain");
    const std::string state = scratch.file("state");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, "Invalid host arguments.\n"},
        {{"scan", gain}, "Invalid host arguments.\n"},
        {{"state", gain, kGainClass}, "Missing plug-in state.\n"},
        {{"editor", gain, kGainClass}, "Missing plug-in state.\n"},
        {{"Scan", gain, kGainClass, state}, "Unknown host operation.\n"},
        {{"render", gain, kGainClass, state, "in.wav"}, "Unknown host operation.\n"},
        {{"render", gain, kGainClass, state, "in.wav", "out.wav", "extra"}, "Unknown host operation.\n"},
        // The class is loaded before the operation is looked at.
        {{"render", gain, "7451E0FF000000010000000200000003", state, "in.wav"},
         "Cannot instantiate this effect.\n"},
        {{"state", gain, "nothex", state}, "Invalid VST3 class identity.\n"},
        {{"state", scratch.file("None.vst3"), kGainClass, state},
         "Cannot load plug-in. Its architecture must match the running app (x86_64 Linux).\n"},
        {{"state", fixture("TqBadEntry"), kGainClass, state}, "Plug-in bundle initialization failed.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runHelper(c.arguments), c.message) << ::testing::PrintToString(c.arguments);
    }
    EXPECT_FALSE(exists(state));
}

TEST_F(HostProgram, ScanReportsEffectClasses) {
    const std::string out = scratch.file("scan.json");
    ASSERT_EQ(runHelper({"scan", fixture("TqLatency"), out}), "");
    EXPECT_EQ(readFile(out), R"([{"categories":"Fx|Delay","classID":")" + std::string(kLatencyClass) +
                                 R"(","name":"Tq Latency","vendor":"Tonquill Fixtures"}])");
    // Scanning runs the module's entry but instantiates nothing.
    EXPECT_EQ(readLines(scratch.file("fixture.log")),
              (std::vector<std::string>{"TqLatency entry", "TqLatency exit"}));
}

TEST_F(HostProgram, ScanOfTheProbeFactory) {
    struct Case {
        const char* name;
        std::optional<std::string> noExtended;
        std::optional<std::string> factoryVendor;
        std::optional<std::string> classVendor;
        std::string vendor;
        std::string categories;
    };
    const std::vector<Case> cases = {
        {"extended, no class vendor", std::nullopt, std::nullopt, std::nullopt, "Probe Works",
         "Fx|Dynamics|EQ"},
        {"extended, class vendor", std::nullopt, std::nullopt, "Class Co", "Class Co", "Fx|Dynamics|EQ"},
        {"basic information only", "1", std::nullopt, "Class Co", "Probe Works", "Fx"},
        {"no vendor anywhere", std::nullopt, "", "", "Unknown producer", "Fx|Dynamics|EQ"},
        {"basic, no vendor", "1", "", std::nullopt, "Unknown producer", "Fx"},
    };
    for (const Case& c : cases) {
        EnvGuard extended("TQ_PROBE_NO_EXTENDED", c.noExtended);
        EnvGuard factoryVendor("TQ_PROBE_VENDOR", c.factoryVendor);
        EnvGuard classVendor("TQ_PROBE_CLASS_VENDOR", c.classVendor);
        const std::string out = scratch.file("probe.json");
        ASSERT_EQ(runHelper({"scan", probeBundle(), out}), "") << c.name;
        // The controller class is left out, and so is the instrument when the factory says it is one.
        Json expected = Json::array({{{"name", "Probe Effect"},
                                      {"classID", kProbeClass},
                                      {"vendor", c.vendor},
                                      {"categories", c.categories}}});
        if (c.noExtended) {
            expected.insert(expected.begin(), Json::object({{"name", "Probe Synth"},
                                                            {"classID", "7451E041000000010000000200000003"},
                                                            {"vendor", c.vendor},
                                                            {"categories", "Fx"}}));
        }
        EXPECT_EQ(Json::parse(readFile(out)), expected) << c.name;
    }
    EnvGuard only("TQ_PROBE_CLASSES", "synth");
    ASSERT_EQ(runHelper({"scan", probeBundle(), scratch.file("synth.json")}), "");
    EXPECT_EQ(readFile(scratch.file("synth.json")), "[]");
    EXPECT_EQ(runHelper({"scan", probeBundle(), scratch.file("missing/folder/out.json")}),
              "Cannot save scan results.\n");
}

// A factory's class count is its own claim: past 1024 the bundle is refused before a class is
// read, so 2^31 - 1 costs as little as 1025.
TEST_F(HostProgram, ScanRefusesFactoriesOfTooManyClasses) {
    const std::string out = scratch.file("many.json");
    const std::string tooMany = "Cannot scan plug-in. Its factory lists more than 1024 classes.\n";
    for (const char* count : {"2147483647", "1025"}) {
        EnvGuard classes("TQ_PROBE_COUNT", std::string(count));
        // The application's own time-out for a scan.
        EXPECT_EQ(runHelper({"scan", probeBundle(), out}, 15), tooMany) << count;
        EXPECT_FALSE(exists(out)) << count;
    }
    EnvGuard classes("TQ_PROBE_COUNT", std::string("1024"));
    ASSERT_EQ(runHelper({"scan", probeBundle(), out}, 15), "");
    const Json listed = Json::parse(readFile(out));
    // Of the probe's own three classes only its effect is listed, then the 1021 extra effects.
    ASSERT_EQ(listed.size(), 1022u);
    EXPECT_EQ(listed.back()["name"], "Probe Effect 1023");
}

// Readers open without blocking and refuse anything but a regular file; a FIFO with no writer
// would otherwise hold the helper until the application's time-out.
TEST_F(HostProgram, SourcesAndStatesThatAreNotRegularFilesAreRefusedAtOnce) {
    const std::string in = scratch.file("in.wav");
    const std::string out = scratch.file("out.wav");
    const std::string state = scratch.file("state");
    writeSignal(in, 1, 48000, 100);
    for (const char* name : {"x.wav", "x.ogg", "state.fifo"}) {
        ASSERT_EQ(::mkfifo(scratch.file(name).c_str(), 0600), 0);
    }
    std::filesystem::create_directory(scratch.file("folder.wav"));
    const std::string input = "Cannot read processing input.\n";
    const std::string saved = "Cannot read VST3 saved state.\n";
    const std::string fifoState = scratch.file("state.fifo");
    const std::string gain = fixture("TqGain");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"render", gain, kGainClass, state, scratch.file("x.wav"), out}, input},
        {{"render", gain, kGainClass, state, scratch.file("x.ogg"), out}, input},
        {{"render", gain, kGainClass, state, scratch.file("folder.wav"), out}, input},
        {{"render", gain, kGainClass, state, "/dev/zero", out}, input},
        {{"render", gain, kGainClass, fifoState, in, out}, saved},
        {{"state", gain, kGainClass, fifoState}, saved},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runHelper(c.arguments, 20), c.message) << ::testing::PrintToString(c.arguments);
        // At once: well inside the time-out, however loaded the machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    }
    EXPECT_FALSE(exists(out));
}

// libplist parses a binary list recursively: 200,000 nested arrays overflowed its stack.
TEST_F(HostProgram, DeeplyNestedStatesAreRefusedWithoutACrash) {
    const std::string state = scratch.file("state");
    const std::string in = scratch.file("in.wav");
    writeSignal(in, 1, 48000, 100);
    writeFile(state, nestedArrays(200000));
    EXPECT_EQ(runHelper({"state", fixture("TqGain"), kGainClass, state}), "Invalid VST3 saved state.\n");
    EXPECT_EQ(runHelper({"render", fixture("TqGain"), kGainClass, state, in, scratch.file("out.wav")}),
              "Invalid VST3 saved state.\n");
    EXPECT_EQ(readFile(state), nestedArrays(200000));
}

// A chained Ogg file decodes as its first link alone; a cut file holds fewer frames than its header
// gives. Both are refused rather than rendered short.
TEST_F(HostProgram, RenderRefusesChainedOggAndCutSources) {
    const std::string state = scratch.file("state");
    const std::string out = scratch.file("out.wav");
    const std::string first = scratch.file("first.ogg");
    const std::string second = scratch.file("second.ogg");
    writeSignal(first, 1, 48000, 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    writeSignal(second, 2, 44100, 20000, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // One link renders whole.
    ASSERT_EQ(runHelper({"render", fixture("TqGain"), kGainClass, state, first, out}), "");
    EXPECT_EQ(readSignal(out).samples.size(), 48000u);

    writeFile(scratch.file("chain.ogg"), readFile(first) + readFile(second));
    writeFile(scratch.file("same.ogg"), readFile(first) + readFile(first));
    const std::string wav = scratch.file("cut.wav");
    writeSignal(wav, 2, 48000, 4000);
    std::filesystem::resize_file(wav, std::filesystem::file_size(wav) - 1000);
    const std::string chained = "Cannot read processing input. Chained Ogg streams are not supported.\n";
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"chain.ogg", chained},
        {"same.ogg", chained},
        {"cut.wav", "Cannot read processing input.\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(out);
        EXPECT_EQ(runHelper({"render", fixture("TqGain"), kGainClass, state, scratch.file(c.name), out}),
                  c.message)
            << c.name;
        EXPECT_FALSE(exists(out)) << c.name;
    }
}

TEST_F(HostProgram, StateRoundTrip) {
    const std::string state = scratch.file("state");
    // No file yet: the defaults are saved.
    ASSERT_EQ(runHelper({"state", fixture("TqGain"), kGainClass, state}), "");
    EXPECT_EQ(stateGain(readFile(state)), 0.5);
    // An existing state is restored, then saved again unchanged.
    writeFile(state, gainState(0.25));
    ASSERT_EQ(runHelper({"state", fixture("TqGain"), kGainClass, state}), "");
    EXPECT_EQ(stateGain(readFile(state)), 0.25);
    EXPECT_EQ(readFile(state), gainState(0.25));
    writeFile(state, "not a property list");
    EXPECT_EQ(runHelper({"state", fixture("TqGain"), kGainClass, state}), "Invalid VST3 saved state.\n");
    // A file larger than any state this host writes is refused without being read.
    writeFile(state, gainState(0.25));
    std::filesystem::resize_file(state, 0x2000001);
    EXPECT_EQ(runHelper({"state", fixture("TqGain"), kGainClass, state}), "Invalid VST3 saved state.\n");
}

TEST_F(HostProgram, RenderAppliesTheRestoredState) {
    const std::string in = scratch.file("in.wav");
    const std::string out = scratch.file("out.aiff");
    const std::string state = scratch.file("state");
    writeSignal(in, 2, 44100, 3000);
    writeFile(state, gainState(0.25)); // -9 dB
    ASSERT_EQ(runHelper({"render", fixture("TqGain"), kGainClass, state, in, out}), "");
    const Signal input = readSignal(in);
    const Signal output = readSignal(out);
    EXPECT_EQ(output.format, SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
    ASSERT_EQ(output.samples.size(), input.samples.size());
    const double factor = std::pow(10.0, -9.0 / 20.0);
    for (size_t i = 0; i < input.samples.size(); ++i) {
        ASSERT_EQ(output.samples[i], float(input.samples[i] * factor)) << i;
    }
    // Rendering never writes the state.
    EXPECT_EQ(readFile(state), gainState(0.25));
}

TEST_F(HostProgram, RenderCompensatesLatency) {
    const std::string state = scratch.file("state");
    struct Case {
        int channels;
        int64_t frames;
    };
    for (const Case& c : {Case{2, 5000}, Case{1, 1}, Case{1, 1024}, Case{2, 1025}}) {
        const std::string in = scratch.file("in.wav");
        const std::string out = scratch.file("out.wav");
        writeSignal(in, c.channels, 48000, c.frames);
        ASSERT_EQ(runHelper({"render", fixture("TqLatency"), kLatencyClass, state, in, out}), "");
        const Signal input = readSignal(in);
        const Signal output = readSignal(out);
        EXPECT_EQ(output.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(output.rate, 48000);
        EXPECT_EQ(output.channels, c.channels);
        // The 512-sample delay is taken out: output frame 0 answers input frame 0.
        EXPECT_EQ(output.samples, input.samples) << c.channels << " x " << c.frames;
    }
}

TEST_F(HostProgram, RenderInputLimits) {
    const std::string state = scratch.file("state");
    const std::string out = scratch.file("out.wav");
    struct Case {
        int channels;
        int rate;
        int64_t frames;
        std::string message;
    };
    const std::string limit = "VST3 source exceeds mono/stereo or 10 minute limit.\n";
    const std::vector<Case> cases = {
        {3, 48000, 100, limit},
        {1, 100, 60001, limit},
        {1, 100, 60000, ""},
        {2, 48000, 0, limit},
    };
    for (const Case& c : cases) {
        const std::string in = scratch.file("in.wav");
        writeSignal(in, c.channels, c.rate, c.frames);
        EXPECT_EQ(runHelper({"render", fixture("TqGain"), kGainClass, state, in, out}), c.message)
            << c.channels << " " << c.rate << " " << c.frames;
    }
    writeFile(scratch.file("text.wav"), "RIFF nonsense");
    EXPECT_EQ(runHelper({"render", fixture("TqGain"), kGainClass, state, scratch.file("text.wav"), out}),
              "Cannot read processing input.\n");
    writeSignal(scratch.file("in.wav"), 1, 48000, 10);
    EXPECT_EQ(runHelper({"render", fixture("TqGain"), kGainClass, state, scratch.file("in.wav"),
                         scratch.file("missing/out.wav")}),
              "Cannot write rendered audio.\n");
}

TEST_F(HostProgram, RenderRefusesInvalidSamplesAndLatencies) {
    const std::string state = scratch.file("state");
    const std::string in = scratch.file("in.wav");
    const std::string out = scratch.file("out.wav");
    writeSignal(in, 2, 1000, 3000);
    EXPECT_EQ(runHelper({"render", fixture("TqNaN"), kNaNClass, state, in, out}),
              "Effect returned invalid samples.\n");

    struct Case {
        std::string latency;
        std::optional<std::string> nanAt;
        std::string message;
    };
    const std::vector<Case> cases = {
        // NaNs in the dropped latency frames are no fault; in a kept frame they are.
        {"700", "699", ""},
        {"700", "700", "Effect returned invalid samples.\n"},
        {"0", "2999", "Effect returned invalid samples.\n"},
        {"10000", std::nullopt, ""},
        {"10001", std::nullopt, "Effect latency exceeds 10 seconds.\n"},
        {"4294967295", std::nullopt, "Effect latency exceeds 10 seconds.\n"},
    };
    for (const Case& c : cases) {
        EnvGuard latency("TQ_PROBE_LATENCY", c.latency);
        EnvGuard nan("TQ_PROBE_NAN_AT", c.nanAt);
        EXPECT_EQ(runHelper({"render", probeBundle(), kProbeClass, state, in, out}), c.message)
            << c.latency << " " << c.nanAt.value_or("-");
        if (c.message.empty()) {
            EXPECT_EQ(readSignal(out).samples, readSignal(in).samples) << c.latency;
        }
    }
}

TEST_F(HostProgram, HangingEffectIsEndedByTheRunnersTimeOut) {
    EnvGuard hang("TQ_PROBE_HANG", "1");
    const std::string in = scratch.file("in.wav");
    writeSignal(in, 1, 48000, 100);
    EXPECT_EQ(
        runHelper({"render", probeBundle(), kProbeClass, scratch.file("state"), in, scratch.file("out.wav")},
                  1.0),
        "The audio tool timed out. No output was committed.");
    EXPECT_FALSE(exists(scratch.file("out.wav")));
}
