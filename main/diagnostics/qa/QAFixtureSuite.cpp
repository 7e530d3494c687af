// "large-generated": a long multichannel WAV made by an outside generator imports bit-exactly at
// the samples its description names, its end cuts exactly, and live playback renders its last
// moments. The description is outside input: it is read through the bounded regular-file reader
// and every field is checked before anything is read or allocated from it.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/RegularFile.hpp"
#include "main/devices/LiveRenderState.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/qa/QASuites.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tq {

namespace {

// A description is small; anything larger is not one.
constexpr std::uint64_t kDescriptionLimit = 16 * 1024 * 1024;

struct Probe {
    std::int64_t frame = 0;
    std::int64_t channel = 0;
    std::int64_t sample24 = 0;
};

struct FixtureDescription {
    std::int64_t frames = 0;
    std::int64_t channels = 0;
    double rate = 0;
    std::uint64_t bytes = 0; // frames × channels × 4
    std::vector<Probe> probes;
};

[[noreturn]] void invalid(const std::string& what) {
    throw pluginError("Invalid fixture description: " + what);
}

std::int64_t integerField(const nlohmann::json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) invalid(where + "missing \"" + key + "\"");
    if (!it->is_number_integer()) invalid(where + "\"" + key + "\" is not an integer");
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        invalid(where + "\"" + key + "\" is out of range");
    return it->get<std::int64_t>();
}

FixtureDescription describe(const std::vector<std::uint8_t>& bytes) {
    const nlohmann::json object = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (object.is_discarded()) invalid("not JSON");
    if (!object.is_object()) invalid("not an object");
    FixtureDescription description;
    description.frames = integerField(object, "frames", "");
    description.channels = integerField(object, "channels", "");
    auto rate = object.find("rate");
    if (rate == object.end()) invalid("missing \"rate\"");
    if (!rate->is_number()) invalid("\"rate\" is not a number");
    description.rate = rate->get<double>();
    if (!(std::isfinite(description.rate) && description.rate > 0))
        invalid("\"rate\" is not a positive rate");
    if (description.frames < 0) invalid("negative frames");
    if (description.channels < 0) invalid("negative channels");
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(std::uint64_t(description.frames), std::uint64_t(description.channels),
                               &product) ||
        __builtin_mul_overflow(product, std::uint64_t(4), &product))
        invalid("frames × channels × 4 overflows");
    description.bytes = product;
    // The end cut takes the last 1024 frames; fewer would make it start before the file.
    if (description.frames < 1024) invalid("fewer than 1024 frames");
    auto probes = object.find("probes");
    if (probes == object.end()) invalid("missing \"probes\"");
    if (!probes->is_array()) invalid("\"probes\" is not an array");
    for (const nlohmann::json& item : *probes) {
        if (!item.is_object()) invalid("a probe is not an object");
        Probe probe;
        probe.frame = integerField(item, "frame", "probe ");
        probe.channel = integerField(item, "channel", "probe ");
        probe.sample24 = integerField(item, "sample24", "probe ");
        if (probe.frame < 0 || probe.frame >= description.frames)
            invalid("probe frame " + std::to_string(probe.frame) + " outside the fixture");
        if (probe.channel < 0 || probe.channel >= description.channels)
            invalid("probe channel " + std::to_string(probe.channel) + " outside the fixture");
        if (probe.sample24 < -8388608 || probe.sample24 > 8388607)
            invalid("probe sample " + std::to_string(probe.sample24) + " is not a 24-bit value");
        description.probes.push_back(probe);
    }
    return description;
}

QAOutcome largeGenerated(QARun& run) {
    const auto& arguments = run.arguments;
    auto flag = std::find(arguments.begin(), arguments.end(), "--qa-fixture");
    if (flag == arguments.end() || std::next(flag) == arguments.end())
        throw pluginError("Supply --qa-fixture generated-large.wav");
    const std::filesystem::path fixture = *std::next(flag);
    const FixtureDescription description =
        describe(readRegularFile(fixture.string() + ".json", kDescriptionLimit));

    // The budget the file reader itself enforces, decided from the description alone.
    if (importMemoryBudget(memoryLimitBytes()) < description.bytes) {
        std::printf("QA_SUITE large-generated BLOCKED fixture exceeds import memory budget\n");
        std::fflush(stdout);
        return QAOutcome::blocked;
    }

    QAChecks& checks = run.checks;
    const AudioClip clip = AudioClip::read(fixture);
    checks.check(clip.frames() == description.frames &&
                     std::int64_t(clip.channelCount()) == description.channels &&
                     clip.rate == description.rate,
                 "large-generated-format");
    for (const Probe& probe : description.probes) {
        const float expected = float(probe.sample24) * 1.1920928955078125e-07f;
        checks.check(clip.channel(size_t(probe.channel))[size_t(probe.frame)] == expected,
                     "large-probe-" + std::to_string(probe.frame) + "-" + std::to_string(probe.channel));
    }

    const double start = double(description.frames - 1024) / description.rate;
    hardCheck(start <= clip.duration());
    const AudioClip end = clip.trim({start, clip.duration()});
    checks.check(end.frames() == 1024 && std::int64_t(end.channelCount()) == description.channels,
                 "large-end-trim-exact");

    LiveRenderState state(clip, clip.duration() - 0.01, false, {}, 0, std::nullopt, 0);
    PcmBuffer buffer(state.format(), 128);
    buffer.setFrameLength(128);
    checks.check(state.fill(128, buffer.bufferList()) == 0, "large-six-channel-playback-end");
    return QAOutcome::completed;
}

} // namespace

std::vector<QASuiteEntry> qaFixtureSuites() {
    return {{"large-generated", largeGenerated}};
}

} // namespace tq
