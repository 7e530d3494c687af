// Project files: our coder against plistlib and plistutil, the reader's rules, size limits and
// damaged files, and the project file names.
#include "main/documents/Project.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/documents/BinaryPlist.hpp"
#include "main/documents/ProjectFile.hpp"
#include "main/sections/SectionTimeline.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "tests/support/PlistBuilder.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <plist/plist.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace tq {
namespace {

using namespace testsupport;

using json = nlohmann::ordered_json;

const std::string tool = testsupport::sourceDir() + "/tests/documents/plist_tool.py";

json dump(const std::string& file) {
    const ProcessResult result = runProcess({"python3", tool, "dump", file});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    return json::parse(result.output);
}

void writeWithPlistlib(const std::string& file, const json& contents, const ScratchFolder& folder) {
    const std::string contentsFile = folder.file("contents.json");
    writeFile(contentsFile, contents.dump());
    const ProcessResult result = runProcess({"python3", tool, "write", file, contentsFile});
    ASSERT_EQ(result.exitCode, 0) << result.error;
}

std::vector<EnvelopePoint> points(const std::vector<std::pair<double, double>>& values) {
    std::vector<EnvelopePoint> result;
    for (const auto& [time, gain] : values) {
        EnvelopePoint point;
        point.time = time;
        point.gain = gain;
        result.push_back(point);
    }
    return result;
}

Channel channel(std::vector<float> samples) {
    return std::make_shared<const Samples>(std::move(samples));
}

json real(double value) {
    return json{{"$real", value}};
}

json reals(const std::vector<double>& values) {
    json array = json::array();
    for (double value : values)
        array.push_back(real(value));
    return array;
}

// The four required keys as plistlib writes them: 8-byte reals.
json minimalSpec(double rate = 44100) {
    return json{{"name", "Take"},
                {"rate", real(rate)},
                {"original", json::array({reals({0, 0.5, -0.25})})},
                {"edited", json::array({reals({0.125, 0.5})})}};
}

Project everything() {
    Project project;
    project.name = QStringLiteral("音 mix");
    project.rate = 48000;
    project.original = {channel({0, 0.1f, -0.2f, 0.1f}), channel({1, -1, 0.1f, 0})};
    project.edited = {channel({0.1f, 0.1f, 0.1f})};
    project.rack = std::vector<RackEffect>{RackEffect(EffectKind::compressor)};
    project.fadeShape = FadeShape::equalPower;
    project.fadeDuration = 2.5;
    project.envelope = points({{0, 1}, {0.5, 0.25}, {1, 2}});
    project.rackTail = true;
    SourceAudioFormat format;
    format.rate = 48000;
    format.channels = 2;
    format.bits = 24;
    format.pcm = true;
    format.bitrate = 2304000;
    format.container = "WAV";
    format.channelNames = std::vector<std::string>{"MixL", "MixR"};
    project.sourceFormat = format;
    project.spatialFormat = SpatialFormat::discrete;
    Cue cue;
    cue.time = 0.25;
    cue.name = QStringLiteral("Chorus");
    cue.notes = QStringLiteral("louder");
    project.markers = std::vector<Cue>{cue};
    // An arrangement of the edited audio as one untouched section.
    project.sections =
        SectionTimeline(AudioClip::fromSamples({Samples{0.1f, 0.1f, 0.1f}}, 48000), project.name);
    MusicalGrid grid;
    grid.bpm = 96;
    project.music = grid;
    project.rackBypassed = true;
    project.rackName = QStringLiteral("Session rack");
    BenchSnapshot snapshot;
    snapshot.name = QStringLiteral("Version 1 · Session rack");
    snapshot.effects = {RackEffect(EffectKind::delay)};
    snapshot.bypassed = true;
    project.bench = std::vector<BenchSnapshot>{snapshot};
    project.directEffects = std::vector<RackEffect>{RackEffect(EffectKind::compressor)};
    return project;
}

std::vector<float> samplesOf(const std::vector<Channel>& channels, size_t index) {
    return *channels.at(index);
}

int fileCode(const std::function<void()>& work) {
    try {
        work();
    } catch (const FileError& error) {
        return error.code();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not a file error: " << error.what();
        return 0;
    }
    ADD_FAILURE() << "no error";
    return 0;
}

std::string message(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(ProjectCodec, EveryKeyRoundTripsAndIndependentReadersAgree) {
    ScratchFolder folder;
    const Project project = everything();
    const std::string file = folder.file("all.brdlwk");
    project.write(file);
    EXPECT_EQ(std::filesystem::file_size(file), project.encodedSize());

    const Project read = Project::read(file);
    EXPECT_EQ(read.name, project.name);
    EXPECT_EQ(read.rate, 48000);
    EXPECT_EQ(samplesOf(read.original, 1), samplesOf(project.original, 1));
    EXPECT_EQ(samplesOf(read.edited, 0), samplesOf(project.edited, 0));
    EXPECT_EQ(read.rack, project.rack);
    EXPECT_EQ(read.fadeShape, project.fadeShape);
    EXPECT_EQ(read.fadeDuration, project.fadeDuration);
    EXPECT_EQ(read.envelope, project.envelope);
    EXPECT_EQ(read.rackTail, true);
    EXPECT_EQ(read.sourceFormat, project.sourceFormat);
    EXPECT_EQ(read.spatialFormat, project.spatialFormat);
    EXPECT_EQ(read.markers, project.markers);
    EXPECT_EQ(read.music, project.music);
    EXPECT_EQ(read.rackBypassed, true);
    EXPECT_EQ(read.rackName, project.rackName);
    EXPECT_EQ(read.directEffects, project.directEffects);
    ASSERT_TRUE(read.sections);
    EXPECT_EQ(*read.sections, *project.sections);
    EXPECT_EQ(read.bench, project.bench);
    // Writing what was read gives the same bytes: nothing was lost on the way.
    EXPECT_EQ(read.encoded(), project.encoded());

    // plistlib sees the same values, keys in the written order, samples as the exact floats.
    const json value = dump(file);
    std::vector<std::string> keys;
    for (const auto& [key, item] : value.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "rate", "original", "edited", "rack", "fadeShape",
                                              "fadeDuration", "envelope", "rackTail", "sourceFormat",
                                              "spatialFormat", "markers", "sections", "music", "rackBypassed",
                                              "rackName", "bench", "directEffects"}));
    EXPECT_EQ(value["name"], "音 mix");
    EXPECT_EQ(value["original"][1][2]["$real"].get<double>(), double(0.1f));
    EXPECT_EQ(value["sourceFormat"]["channelNames"][1], "MixR");
    EXPECT_TRUE(value["sections"].is_object());

    // plistutil reads it too, and its XML holds the same values as plistlib's reading.
    const std::string xml = folder.file("all.xml");
    ASSERT_EQ(runProcess({"plistutil", "-i", file, "-o", xml, "-f", "xml"}).exitCode, 0);
    EXPECT_EQ(dump(xml), value);
}

// Every number a session holds is checked as its other values are: a NaN, an infinity or a source
// format no file has is refused on opening with the field named, and never written. Finite values
// out of a setting's range keep the rules of opening (a fade length limited to 30 s).
TEST(ProjectCodec, ANumberThatIsNoneOrOutOfItsRangeIsRefusedWithItsField) {
    ScratchFolder folder;
    Project project = everything();
    RackEffect plugin(EffectKind::audioUnit);
    RackPluginDescriptor descriptor;
    descriptor.name = "Band EQ";
    descriptor.type = 0x61756678;
    descriptor.parameters = {{"3", 0.5f}};
    descriptor.uri = "urn:brindlewick:test";
    plugin.plugin = descriptor;
    project.rack->push_back(plugin);
    const std::string written = folder.file("all.brdlwk");
    project.write(written);
    const json stored = dump(written);
    ASSERT_TRUE(stored["rack"][1]["plugin"]["parameters"].contains("3")) << stored["rack"].dump();

    struct Case {
        const char* field;
        std::function<void(json&)> change;
    };
    const json inf = json{{"$real", "inf"}};
    const std::vector<Case> cases = {
        {"fadeDuration",
         [&](json& s) {
             s["fadeDuration"] = json{{"$real", "nan"}};
         }},
        {"envelope[1].time",
         [&](json& s) {
             s["envelope"][1]["time"] = json{{"$real", "nan"}};
         }},
        {"envelope[2].gain", [&](json& s) { s["envelope"][2]["gain"] = inf; }},
        {"sourceFormat.channels", [&](json& s) { s["sourceFormat"]["channels"] = -5; }},
        {"sourceFormat.rate",
         [&](json& s) {
             s["sourceFormat"]["rate"] = json{{"$real", "nan"}};
         }},
        {"sourceFormat.rate", [&](json& s) { s["sourceFormat"]["rate"] = real(1e308); }},
        {"sourceFormat.bitrate", [&](json& s) { s["sourceFormat"]["bitrate"] = real(-1); }},
        {"rack[0].values.ratio",
         [&](json& s) {
             s["rack"][0]["values"]["ratio"] = json{{"$real", "-inf"}};
         }},
        {"rack[1].plugin.parameters.3",
         [&](json& s) {
             s["rack"][1]["plugin"]["parameters"]["3"] = json{{"$real", "nan"}};
         }},
        {"markers[0].time",
         [&](json& s) {
             s["markers"][0]["time"] = json{{"$real", "nan"}};
         }},
        {"music.bpm", [&](json& s) { s["music"]["bpm"] = inf; }},
        {"bench[0].effects[0].values.mix",
         [&](json& s) {
             s["bench"][0]["effects"][0]["values"]["mix"] = json{{"$real", "nan"}};
         }},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.field);
        json contents = stored;
        bad.change(contents);
        const std::string file = folder.file("bad.brdlwk");
        writeWithPlistlib(file, contents, folder);
        EXPECT_EQ(message([&] { Project::read(file); }),
                  std::string(
                      "The data couldn\u2019t be read because it isn\u2019t in the correct format (\u201c") +
                      bad.field + "\u201d).");
    }
    // The same file with its numbers intact opens; a huge but finite fade length is limited.
    json contents = stored;
    contents["fadeDuration"] = real(1e308);
    writeWithPlistlib(folder.file("long-fade.brdlwk"), contents, folder);
    const Project read = Project::read(folder.file("long-fade.brdlwk"));
    EXPECT_EQ(read.fadeSeconds(), 30);
    EXPECT_EQ(read.rack->at(1).plugin->parameters.at("3"), 0.5f);

    // A plug-in parameter reading NaN is named when saving, and nothing is written.
    Project unsaved = project;
    unsaved.rack->at(1).plugin->parameters["3"] = std::numeric_limits<float>::quiet_NaN();
    const std::string target = folder.file("unsaved.brdlwk");
    EXPECT_EQ(message([&] { unsaved.write(target); }),
              "The setting \u201crack[1].plugin.parameters.3\u201d does not hold a usable number.");
    EXPECT_FALSE(std::filesystem::exists(target));
    unsaved = project;
    unsaved.sourceFormat->channels = -5;
    EXPECT_EQ(message([&] { unsaved.write(target); }),
              "The setting \u201csourceFormat.channels\u201d does not hold a usable number.");
}

TEST(ProjectCodec, EqualSamplesShareOneFourByteReal) {
    Project project;
    project.name = QStringLiteral("Tone");
    project.rate = 8000;
    std::vector<float> samples(100000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 7) - 3) / 4;
    project.original = {channel(samples), channel(samples)};
    project.edited = project.original;
    const std::vector<std::uint8_t> bytes = project.encoded();
    // Seven distinct samples: 400,000 references of one byte each and a handful of objects.
    EXPECT_LT(bytes.size(), 420000u);
    EXPECT_EQ(samplesOf(Project::decode(bytes).edited, 1), samples);
}

// Long audio is laid out on several threads, a stretch each: the file is the one a single pass
// writes, its distinct samples in the order they first occur.
TEST(ProjectCodec, LongAudioLaidOutOnThreadsReadsBackExactly) {
    Project project;
    project.name = QStringLiteral("Long");
    project.rate = 48000;
    std::vector<float> left(1'500'000), right(1'500'000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = float((i * 7919) % 50000) / 50000;
        right[i] = -float((i * 104729) % 30011) / 30011;
    }
    project.original = {channel(left), channel(right)};
    project.edited = {channel(right)};
    const std::vector<std::uint8_t> bytes = project.encoded();
    EXPECT_EQ(bytes.size(), project.encodedSize());
    const Project read = Project::decode(bytes);
    EXPECT_EQ(samplesOf(read.original, 0), left);
    EXPECT_EQ(samplesOf(read.original, 1), right);
    EXPECT_EQ(samplesOf(read.edited, 0), right);
    // The first sample objects follow the array objects in the order the samples first occur.
    const BinaryPlistReader reader(bytes);
    std::uint64_t original = 0;
    for (const auto& [key, object] : reader.dictionary(reader.root()))
        if (key == "original") original = object;
    const std::vector<std::uint64_t> first = reader.array(reader.array(original, "original")[0], "left");
    EXPECT_EQ(first[1], first[0] + 1);
    EXPECT_EQ(first[2], first[0] + 2);
    EXPECT_EQ(bytes, project.encoded()); // the same bytes every time
}

// A long document whose first stretch already has more distinct samples than two-byte references
// reach is numbered while its references are written: each sample object follows the ones before
// it in the order the samples first occur, over both channels, as when they are counted first.
TEST(ProjectCodec, LongAudioNumberedWhileWrittenKeepsTheFirstMetOrder) {
    constexpr std::size_t frames = 1'500'000;
    std::vector<float> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // 200,003 values, all of them in the first stretch.
        left[i] = float((i * 7919) % 200'003);
        // 400,009 values met only later, each held for three samples, and now and then one of the
        // left's.
        right[i] = i % 10 == 9 ? left[i / 2] : float(200'003 + ((i / 3) * 104'729) % 400'009);
    }
    Project project;
    project.name = QStringLiteral("Numbered");
    project.rate = 48000;
    project.original = {channel(left), channel(right)};
    project.edited = project.original;
    ScratchFolder folder;
    const std::string file = folder.file("numbered.brdlwk");
    project.write(file);
    EXPECT_EQ(std::filesystem::file_size(file), project.encodedSize());

    const std::string bytes = readFile(file);
    const BinaryPlistReader reader(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::uint64_t originalList = 0;
    for (const auto& [key, object] : reader.dictionary(reader.root()))
        if (key == "original") originalList = object;
    const std::vector<std::uint64_t> arrays = reader.array(originalList, "original");
    ASSERT_EQ(arrays.size(), 2u);
    std::unordered_map<std::uint32_t, std::uint64_t> firstMet;
    std::uint64_t base = 0, wrong = 0;
    for (std::size_t k = 0; k < 2; ++k) {
        const std::vector<std::uint64_t> references = reader.array(arrays[k], "channel");
        const std::vector<float>& samples = k == 0 ? left : right;
        ASSERT_EQ(references.size(), frames);
        if (k == 0) base = references[0];
        for (std::size_t i = 0; i < frames; ++i) {
            const auto [found, added] =
                firstMet.try_emplace(std::bit_cast<std::uint32_t>(samples[i]), firstMet.size());
            wrong += references[i] != base + found->second;
        }
    }
    EXPECT_EQ(firstMet.size(), 600'012u);
    EXPECT_EQ(wrong, 0u);

    const Project read = Project::read(file);
    EXPECT_EQ(samplesOf(read.original, 0), left);
    EXPECT_EQ(samplesOf(read.original, 1), right);
    EXPECT_EQ(read.edited[1].get(), read.original[1].get());
    EXPECT_EQ(project.encoded(),
              std::vector<std::uint8_t>(bytes.begin(), bytes.end())); // the same bytes every time
}

// The exact size comes before the bytes that depend on it: at once when the samples were counted
// first, after the references when they are numbered while written; a refusal there stops the
// writing.
TEST(ProjectCodec, WriterGivesItsSizeBeforeTheBytesThatDependOnIt) {
    struct Case {
        const char* name;
        std::size_t frames;
        std::uint32_t distinct; // the samples repeat with this period
        bool numberedWhileWritten;
    };
    for (const Case& c : {Case{"short", 5000, 100, false}, Case{"long", 2'000'000, 300'007, true}}) {
        std::vector<float> samples(c.frames);
        for (std::size_t i = 0; i < c.frames; ++i)
            samples[i] = float((i * 7919) % c.distinct) + (i >= c.frames / 2 ? 0.5f : 0.0f);
        const std::vector<Channel> channels = {channel(samples)};
        const BinaryPlistWriter writer({{"audio", &channels}});
        std::uint64_t written = 0, sized = 0, writtenWhenSized = 0;
        writer.write([&](const std::uint8_t*, std::size_t size) { written += size; },
                     [&](std::uint64_t size) {
                         sized = size;
                         writtenWhenSized = written;
                     });
        EXPECT_EQ(sized, written) << c.name;
        EXPECT_EQ(writer.size(), written) << c.name;
        EXPECT_LE(writer.leastSize(), written) << c.name;
        if (c.numberedWhileWritten)
            EXPECT_GE(writtenWhenSized, 4 * c.frames) << c.name; // every reference, four bytes each
        else
            EXPECT_EQ(writtenWhenSized, 0u) << c.name;

        const BinaryPlistWriter refused({{"audio", &channels}});
        written = 0;
        EXPECT_THROW(refused.write([&](const std::uint8_t*, std::size_t size) { written += size; },
                                   [](std::uint64_t) { throw std::runtime_error("too large"); }),
                     std::runtime_error)
            << c.name;
        EXPECT_EQ(written, writtenWhenSized) << c.name;

        // Stopped by its sink in the middle of the references, then written whole, a writer gives the
        // bytes of one that was never stopped.
        const BinaryPlistWriter stopped({{"audio", &channels}});
        int pieces = 0;
        EXPECT_THROW(stopped.write([&](const std::uint8_t*, std::size_t) {
            if (++pieces == (c.numberedWhileWritten ? 3 : 1)) throw std::runtime_error("disk full");
        }),
                     std::runtime_error)
            << c.name;
        EXPECT_EQ(stopped.bytes(), writer.bytes()) << c.name;
    }
}

TEST(ProjectCodec, AnEditedChannelEqualToAnOriginalOneIsWrittenOnce) {
    ScratchFolder folder;
    constexpr std::size_t frames = 5000;
    std::vector<float> left(frames), right(frames);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = float(i % 1000) / 1000;
        right[i] = -float(i % 777) / 777;
    }
    std::vector<float> signedZero = left;
    signedZero[0] = -0.0f; // equal as a number, other bits: another array
    const Channel l = channel(left), r = channel(right);
    struct Case {
        const char* name;
        std::vector<Channel> edited;
        // For each edited channel, the original one whose array it shares, or -1.
        std::vector<int> shared;
    };
    const std::vector<Case> cases = {
        {"unedited", {l, r}, {0, 1}},   {"equal in other buffers", {channel(left), channel(right)}, {0, 1}},
        {"swapped", {r, l}, {1, 0}},    {"one edited", {channel(signedZero), r}, {-1, 1}},
        {"mono of the left", {l}, {0}},
    };
    for (const Case& c : cases) {
        Project project;
        project.name = QStringLiteral("Shared");
        project.rate = 8000;
        project.original = {l, r};
        project.edited = c.edited;
        const std::string file = folder.file(std::string(c.name) + ".brdlwk");
        project.write(file);
        EXPECT_EQ(std::filesystem::file_size(file), project.encodedSize()) << c.name;

        // In the file, the edited list refers to the original's array objects.
        const std::string bytes = readFile(file);
        const BinaryPlistReader reader(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        std::uint64_t originalList = 0, editedList = 0;
        for (const auto& [key, object] : reader.dictionary(reader.root())) {
            if (key == "original") originalList = object;
            if (key == "edited") editedList = object;
        }
        const std::vector<std::uint64_t> originalArrays = reader.array(originalList, "original");
        const std::vector<std::uint64_t> editedArrays = reader.array(editedList, "edited");
        ASSERT_EQ(editedArrays.size(), c.shared.size()) << c.name;
        std::size_t writtenOnce = 0;
        for (std::size_t k = 0; k < c.shared.size(); ++k) {
            const auto found = std::find(originalArrays.begin(), originalArrays.end(), editedArrays[k]);
            if (c.shared[k] < 0) {
                EXPECT_EQ(found, originalArrays.end()) << c.name << " " << k;
            } else {
                EXPECT_EQ(editedArrays[k], originalArrays[std::size_t(c.shared[k])]) << c.name << " " << k;
                ++writtenOnce;
            }
        }
        // Each shared array saves its references of two bytes.
        Project apart = project;
        apart.edited.clear();
        for (const Channel& edited : c.edited) {
            Samples other = *edited;
            other.back() = 0.5f; // no longer equal to any original channel
            apart.edited.push_back(channel(std::move(other)));
        }
        EXPECT_GE(apart.encodedSize(), project.encodedSize() + writtenOnce * 2 * frames) << c.name;

        // Read back, the samples are exact and a shared array is one buffer.
        const Project read = Project::read(file);
        for (std::size_t k = 0; k < c.shared.size(); ++k) {
            EXPECT_EQ(samplesOf(read.edited, k), *c.edited[k]) << c.name;
            if (c.shared[k] >= 0)
                EXPECT_EQ(read.edited[k].get(), read.original[std::size_t(c.shared[k])].get()) << c.name;
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.edited[0]->front()),
                  std::bit_cast<std::uint32_t>(c.edited[0]->front()))
            << c.name;

        // plistlib and plistutil read the shared arrays as two equal lists.
        const json value = dump(file);
        ASSERT_EQ(value["edited"].size(), c.edited.size()) << c.name;
        for (std::size_t k = 0; k < c.shared.size(); ++k)
            if (c.shared[k] >= 0) EXPECT_EQ(value["edited"][k], value["original"][c.shared[k]]) << c.name;
        EXPECT_EQ(value["edited"][0][7]["$real"].get<double>(), double((*c.edited[0])[7])) << c.name;
        const std::string xml = folder.file(std::string(c.name) + ".xml");
        ASSERT_EQ(runProcess({"plistutil", "-i", file, "-o", xml, "-f", "xml"}).exitCode, 0) << c.name;
        EXPECT_EQ(dump(xml), value) << c.name;
    }
}

TEST(ProjectCodec, OpensWhatPlistlibWrites) {
    ScratchFolder folder;
    const std::string file = folder.file("plistlib.brdlwk");
    json contents = json{{"extra", json{{"anything", json::array({1, 2})}}},
                         {"edited", json::array({json::array({1, {{"$int", -1}}, real(0.5)})})},
                         {"rate", {{"$int", 22050}}},
                         {"fadeDuration", {{"$int", 3}}},
                         {"original", json::array({json::array({0, 0, 0}), json::array({real(0.25), 0, 0})})},
                         {"name", "Older"}};
    writeWithPlistlib(file, contents, folder);
    const Project project = Project::read(file);
    EXPECT_EQ(project.name, QStringLiteral("Older"));
    EXPECT_EQ(project.rate, 22050);
    EXPECT_EQ(project.fadeSeconds(), 3);
    EXPECT_EQ(samplesOf(project.edited, 0), (std::vector<float>{1, -1, 0.5f}));
    EXPECT_EQ(samplesOf(project.original, 1), (std::vector<float>{0.25f, 0, 0}));
    EXPECT_FALSE(project.rack);
}

TEST(ProjectCodec, ReaderRejectsAudioItCannotOpen) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        std::function<void(json&)> change;
    };
    const std::vector<Case> cases = {
        {"rate below", [](json& s) { s["rate"] = real(7999.99); }},
        {"rate above", [](json& s) { s["rate"] = real(384000.01); }},
        {"rate NaN",
         [](json& s) {
             s["rate"] = {{"$real", "nan"}};
         }},
        {"17 channels",
         [](json& s) {
             s["edited"] = json::array();
             for (int i = 0; i < 17; ++i)
                 s["edited"].push_back(reals({0}));
         }},
        {"no channels", [](json& s) { s["original"] = json::array(); }},
        {"empty first channel", [](json& s) { s["edited"] = json::array({json::array()}); }},
        {"short channel",
         [](json& s) {
             s["original"].push_back(reals({0, 0.5}));
         }},
        {"NaN sample",
         [](json& s) {
             s["edited"][0][1] = {{"$real", "nan"}};
         }},
        {"infinite sample",
         [](json& s) {
             s["original"][0][0] = {{"$real", "inf"}};
         }},
        {"invalid grid",
         [](json& s) {
             s["music"] = {{"bpm", real(1000)}, {"beats", 4},      {"denominator", 4}, {"division", 4},
                           {"origin", real(0)}, {"enabled", true}, {"snap", false},    {"swing", real(0)}};
         }},
    };
    for (const Case& c : cases) {
        json contents = minimalSpec();
        c.change(contents);
        const std::string file = folder.file("bad.brdlwk");
        writeWithPlistlib(file, contents, folder);
        EXPECT_EQ(fileCode([&] { Project::read(file); }), FileError::readCorruptFile) << c.name;
    }
    // Edge values that open: the limits themselves, and arrays that differ from each other.
    for (double rate : {8000.0, 384000.0}) {
        const std::string file = folder.file("edge.brdlwk");
        writeWithPlistlib(file, minimalSpec(rate), folder);
        EXPECT_EQ(Project::read(file).rate, rate);
    }
    // A missing required key and a wrong kind are the decoder's errors.
    json contents = minimalSpec();
    contents.erase("edited");
    writeWithPlistlib(folder.file("missing.brdlwk"), contents, folder);
    EXPECT_NE(message([&] { Project::read(folder.file("missing.brdlwk")); }).find("edited"),
              std::string::npos);
}

TEST(ProjectCodec, SnapshotLimitAndOpeningRules) {
    ScratchFolder folder;
    json contents = minimalSpec();
    contents["bench"] = json::array();
    for (int i = 1; i <= 5; ++i)
        contents["bench"].push_back({{"id", "4C3E1D2A-0000-4000-8000-00000000010" + std::to_string(i)},
                                     {"name", "Version " + std::to_string(i)},
                                     {"effects", json::array()},
                                     {"bypassed", false}});
    writeWithPlistlib(folder.file("five.brdlwk"), contents, folder);
    EXPECT_EQ(message([&] { Project::read(folder.file("five.brdlwk")); }), "Too many comparison snapshots");
    contents["bench"].erase(4);
    contents["fadeDuration"] = real(45);
    contents["markers"] = json::array();
    for (double time : {-1.0, 2.0 / 44100, 3.0 / 44100, 1.0})
        contents["markers"].push_back({{"id", "4C3E1D2A-0000-4000-8000-000000000001"},
                                       {"time", real(time)},
                                       {"name", "m"},
                                       {"notes", ""}});
    contents["envelope"] = json::array();
    for (const auto& [time, gain] : std::vector<std::pair<double, double>>{{1, 1}, {0, 0.5}, {0.5, 2}})
        contents["envelope"].push_back(
            {{"id", "4C3E1D2A-0000-4000-8000-000000000002"}, {"time", real(time)}, {"gain", real(gain)}});
    writeWithPlistlib(folder.file("four.brdlwk"), contents, folder);
    const Project project = Project::read(folder.file("four.brdlwk"));
    EXPECT_EQ(project.bench->size(), 4u);
    EXPECT_EQ(project.fadeSeconds(), 30);
    // The edited audio holds two samples: a marker exactly at its end stays.
    ASSERT_EQ(project.markersInside().size(), 1u);
    EXPECT_EQ(project.markersInside()[0].time, 2.0 / 44100);
    ASSERT_TRUE(project.usableEnvelope());
    EXPECT_EQ(project.usableEnvelope()->front().time, 0);
    EXPECT_EQ(project.usableEnvelope()->back().time, 1);

    Project changed = project;
    changed.fadeDuration = 0;
    EXPECT_EQ(changed.fadeSeconds(), 0.01);
    changed.envelope = points({{0, 2.5}, {1, 1}});
    EXPECT_FALSE(changed.usableEnvelope());
    changed.envelope = points({{0, 1}});
    EXPECT_FALSE(changed.usableEnvelope());
    changed.envelope = points(std::vector<std::pair<double, double>>(33, {0.5, 1}));
    EXPECT_FALSE(changed.usableEnvelope());
}

TEST(ProjectCodec, SizeLimitsAndFilesThatAreNotRegular) {
    ScratchFolder folder;
    writeFile(folder.file("empty.brdlwk"), "");
    EXPECT_EQ(message([&] { Project::read(folder.file("empty.brdlwk")); }), "The project file is empty.");
    // Sparse files: the size check alone decides, without reading gigabytes of zeros.
    for (std::uint64_t size : {projectSizeLimit, projectSizeLimit + 1}) {
        const std::string file = folder.file("sparse.brdlwk");
        { std::ofstream(file).close(); }
        std::filesystem::resize_file(file, size);
        const std::string text = message([&] { Project::read(file); });
        if (size == projectSizeLimit)
            EXPECT_EQ(text, FileError::describe(FileError::readCorruptFile, {}));
        else
            EXPECT_EQ(text, "The project file is larger than the 512 MB project limit.");
    }
    // A FIFO is refused from its file type, without blocking on a writer that never comes.
    ASSERT_EQ(mkfifo(folder.file("fifo.brdlwk").c_str(), 0600), 0);
    EXPECT_NE(message([&] { Project::read(folder.file("fifo.brdlwk")); }), "no error");
    EXPECT_EQ(fileCode([&] { Project::read(folder.file("gone.brdlwk")); }), FileError::readNoSuchFile);
}

TEST(ProjectCodec, DamagedFilesAreRefusedWithoutACrash) {
    Project project;
    project.name = QStringLiteral("d");
    project.rate = 8000;
    project.original = project.edited = {channel({0, 0.5f, 0.25f})};
    const std::vector<std::uint8_t> good = project.encoded();
    const size_t trailer = good.size() - 32;
    auto refused = [](std::vector<std::uint8_t> bytes) {
        try {
            Project::decode(bytes);
        } catch (const PluginError&) {
            return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const std::vector<Case> cases = {
        {"truncated trailer", [](auto& b) { b.resize(b.size() - 5); }},
        {"offset past the end",
         [&](auto& b) {
             b[trailer + 31] = 0xFF;
             b[trailer + 30] = 0xFF;
         }},
        {"reference size 0", [&](auto& b) { b[trailer + 7] = 0; }},
        {"offset size 9", [&](auto& b) { b[trailer + 6] = 9; }},
        {"root past the objects", [&](auto& b) { b[trailer + 23] = 0xFF; }},
        {"object count huge", [&](auto& b) { b[trailer + 8] = 0x7F; }},
        {"wrong magic", [](auto& b) { b[0] = 'x'; }},
        {"root count huge", [](auto& b) { b[8] = 0xDF; }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_TRUE(refused(bytes)) << c.name;
    }
    // Every single-byte change and every truncation either reads or is refused: none crashes.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<std::uint8_t> bytes = good;
        bytes[i] ^= 0xA5;
        try {
            Project::decode(bytes);
        } catch (const PluginError&) {
        }
        bytes = good;
        bytes.resize(i);
        EXPECT_TRUE(refused(bytes));
    }
}

// What decoding gives, in one comparable string: the project written again, or the error.
std::string outcome(const std::function<Project()>& decode) {
    try {
        const Project project = decode();
        const std::vector<std::uint8_t> bytes = project.encoded();
        return std::string(bytes.begin(), bytes.end()) + (project.sectionsDropped ? "+dropped" : "");
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

// Reading a file by blocks gives what decoding its bytes in memory gives, block edges anywhere.
void expectFileReadingAgrees(const std::vector<std::uint8_t>& bytes, const ScratchFolder& folder,
                             const std::string& name) {
    const std::string file = folder.file("agree.brdlwk");
    writeFile(file, std::string(bytes.begin(), bytes.end()));
    const std::string expected = outcome([&] { return Project::decode(bytes); });
    if (!bytes.empty()) {
        EXPECT_EQ(outcome([&] { return Project::read(file); }), expected) << name;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Tiny blocks put every value across an edge in small files; large files take page-sized ones.
    const std::vector<std::size_t> blocks =
        bytes.size() < 65536 ? std::vector<std::size_t>{16, 64} : std::vector<std::size_t>{4096};
    for (std::size_t block : blocks) {
        const std::string got =
            outcome([&] { return Project::decode(BinaryPlistReader(fd, bytes.size(), block)); });
        EXPECT_EQ(got, expected) << name << ", blocks of " << block;
    }
    ::close(fd);
}

TEST(ProjectCodec, ReadingTheFileAgreesWithDecodingItsBytes) {
    ScratchFolder folder;
    // Every key; distinct samples over many blocks; what plistlib writes; shared objects.
    expectFileReadingAgrees(everything().encoded(), folder, "every key");
    Project noise;
    noise.rate = 44100;
    std::vector<float> left(150000), right(150000);
    std::uint32_t state = 1;
    for (size_t i = 0; i < left.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        left[i] = float(int(state >> 8) - (1 << 23)) / float(1 << 23);
        right[i] = float(int(i % 13) - 6) / 8;
    }
    noise.original = {channel(left), channel(right)};
    noise.edited = {channel(right), channel(left)};
    expectFileReadingAgrees(noise.encoded(), folder, "noise");
    writeWithPlistlib(folder.file("plistlib.brdlwk"), minimalSpec(), folder);
    const std::string plistlib = readFile(folder.file("plistlib.brdlwk"));
    expectFileReadingAgrees(std::vector<std::uint8_t>(plistlib.begin(), plistlib.end()), folder, "plistlib");

    // The seeds the project fuzzer starts from, and every damage of one byte and every cut.
    Project seed;
    seed.name = QStringLiteral("Seed");
    seed.rate = 8000;
    seed.original = seed.edited = {channel({0.25f, -0.5f, 0.125f})};
    BenchSnapshot dry;
    dry.name = QStringLiteral("Dry");
    dry.bypassed = true;
    seed.bench = std::vector<BenchSnapshot>{dry};
    const std::vector<std::uint8_t> good = seed.encoded();
    expectFileReadingAgrees(good, folder, "seed");
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<std::uint8_t> bytes = good;
        bytes[i] ^= 0xA5;
        expectFileReadingAgrees(bytes, folder, "byte " + std::to_string(i) + " changed");
        expectFileReadingAgrees(std::vector<std::uint8_t>(good.begin(), good.begin() + i), folder,
                                "cut at " + std::to_string(i));
    }
}

// Sample objects far apart in the file (here a long name between the two lists' numbers) are
// read one by one rather than in a piece, from a file and from its bytes alike.
TEST(ProjectCodec, SampleObjectsFarApartReadBackExactly) {
    ScratchFolder folder;
    const std::string file = folder.file("apart.brdlwk");
    std::vector<double> edited(3000), original(3000);
    for (std::size_t i = 0; i < edited.size(); ++i) {
        edited[i] = double(i % 700) / 1024;
        original[i] = -double(i % 900) / 512;
    }
    writeWithPlistlib(file,
                      json{{"edited", json::array({reals(edited)})},
                           {"name", std::string(300000, 'n')},
                           {"rate", {{"$int", 8000}}},
                           {"original", json::array({reals(original)})}},
                      folder);
    const Project project = Project::read(file);
    EXPECT_EQ(samplesOf(project.edited, 0), std::vector<float>(edited.begin(), edited.end()));
    EXPECT_EQ(samplesOf(project.original, 0), std::vector<float>(original.begin(), original.end()));
    const std::string bytes = readFile(file);
    expectFileReadingAgrees(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), folder, "apart");
}

TEST(ProjectCodec, AFileCutWhileItIsReadIsRefusedAsDamaged) {
    ScratchFolder folder;
    Project project;
    project.rate = 48000;
    std::vector<float> samples(200000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i) / float(samples.size());
    project.original = project.edited = {channel(samples)};
    const std::string file = folder.file("cut.brdlwk");
    project.write(file);
    const std::uint64_t size = std::filesystem::file_size(file);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The reader has taken the size and the trailer; the samples' objects are then cut away.
    const BinaryPlistReader reader(fd, size);
    std::filesystem::resize_file(file, size / 2);
    EXPECT_EQ(fileCode([&] { Project::decode(reader); }), FileError::readCorruptFile);
    ::close(fd);
    // A file cut before opening is refused alike, and a whole one still opens.
    EXPECT_EQ(fileCode([&] { Project::read(file); }), FileError::readCorruptFile);
    project.write(file);
    EXPECT_EQ(*Project::read(file).edited.front(), samples);
}

// A hand-made list: root {"name": x, "rate": 8000, "original": A, "edited": A, "bench": B} where B
// is what `bench` makes of the objects after the fixed ones.
std::vector<std::uint8_t>
handMade(const std::function<void(std::vector<std::vector<std::uint8_t>>&)>& bench) {
    std::vector<std::vector<std::uint8_t>> objects = {
        {0xD5, 1, 2, 3, 4, 5, 6, 7, 8, 8, 9},           // 0 root
        {0x54, 'n', 'a', 'm', 'e'},                     // 1
        {0x54, 'r', 'a', 't', 'e'},                     // 2
        {0x58, 'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}, // 3
        {0x56, 'e', 'd', 'i', 't', 'e', 'd'},           // 4
        {0x55, 'b', 'e', 'n', 'c', 'h'},                // 5
        {0x51, 'x'},                                    // 6
        {0x11, 0x1F, 0x40},                             // 7 8000
        {0xA1, 10},                                     // 8 [[0]]
        {},                                             // 9 the bench, filled below
        {0xA1, 11},                                     // 10
        {0x10, 0},                                      // 11
    };
    bench(objects);
    std::vector<std::uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets)
        out.push_back(std::uint8_t(offset));
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 1, 1});
    for (int i = 7; i >= 0; --i)
        out.push_back(std::uint8_t(objects.size() >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        out.push_back(0);
    for (int i = 7; i >= 0; --i)
        out.push_back(std::uint8_t(table >> (8 * i)));
    return out;
}

TEST(ProjectCodec, SharedCyclicAndDeepStructures) {
    // Shared objects are fine: the same array twice, and a bench of the same snapshot twice.
    const auto shared = handMade([](auto& objects) {
        const std::string id = "4C3E1D2A-0000-4000-8000-000000000001";
        objects.push_back({0x52, 'i', 'd'});                               // 12
        objects.push_back({0x57, 'e', 'f', 'f', 'e', 'c', 't', 's'});      // 13
        objects.push_back({0x58, 'b', 'y', 'p', 'a', 's', 's', 'e', 'd'}); // 14
        objects.push_back({0x5F, 0x10, std::uint8_t(id.size())});          // 15
        objects.back().insert(objects.back().end(), id.begin(), id.end());
        objects.push_back({0xA0});                               // 16 no effects
        objects.push_back({0x09});                               // 17 true
        objects.push_back({0xD4, 12, 1, 13, 14, 15, 6, 16, 17}); // 18 the snapshot
        objects[9] = {0xA2, 18, 18};
    });
    EXPECT_EQ(Project::decode(shared).bench->size(), 2u);
    // An array that holds itself is refused.
    const auto cyclic = handMade([](auto& objects) { objects[9] = {0xA1, 9}; });
    EXPECT_THROW(Project::decode(cyclic), PluginError);
    // Nesting beyond any project's depth is refused before the stack suffers.
    const auto deep = handMade([](auto& objects) {
        objects[9] = {0xA1, 12};
        for (int i = 12; i < 250; ++i)
            objects.push_back({0xA1, std::uint8_t(i + 1)});
        objects.push_back({0xA0});
    });
    EXPECT_THROW(Project::decode(deep), PluginError);
    // Doubling sharing: 2^40 leaves from 40 objects is refused, not expanded.
    const auto wide = handMade([](auto& objects) {
        objects[9] = {0xA2, 12, 12};
        for (int i = 12; i < 50; ++i)
            objects.push_back({0xA2, std::uint8_t(i + 1), std::uint8_t(i + 1)});
        objects.push_back({0x10, 1});
    });
    EXPECT_THROW(Project::decode(wide), PluginError);
}

// A project of one sample whose root dictionary also holds `extra`, pairs of key and value objects.
std::vector<std::uint8_t> minimalWith(PlistBuilder& list,
                                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& extra) {
    const std::uint32_t root = list.placeholder();
    std::vector<std::uint32_t> keys{list.string("name"), list.string("rate"), list.string("original"),
                                    list.string("edited")};
    const std::uint32_t audio = list.addArray({list.addArray({list.real(0.25)})});
    std::vector<std::uint32_t> values{list.string("x"), list.real(8000), audio, audio};
    for (const auto& [key, value] : extra) {
        keys.push_back(key);
        values.push_back(value);
    }
    list.set(root, PlistBuilder::dictionary(keys, values));
    return list.bytes(root);
}

// Seconds the work took; generous bounds below only tell a refusal from a decode that would take
// an hour.
double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ProjectCodec, AKeyGivenTwiceIsRefusedAsDamaged) {
    // Half a megabyte: "rack" 60,000 times, each time the same tree of 262,143 nodes. Decoding
    // every entry afresh would build some 10^10 nodes.
    PlistBuilder list;
    const std::uint32_t tree = list.doublingTree(17), rack = list.string("rack");
    const auto bytes =
        minimalWith(list, std::vector<std::pair<std::uint32_t, std::uint32_t>>(60000, {rack, tree}));
    ScratchFolder folder;
    const std::string file = folder.file("repeated.brdlwk");
    writeFile(file, std::string(bytes.begin(), bytes.end()));
    EXPECT_LT(
        secondsOf([&] { EXPECT_EQ(fileCode([&] { Project::read(file); }), FileError::readCorruptFile); }),
        20);

    // Twice a required key, or twice a key deep inside a setting.
    PlistBuilder twice;
    const std::uint32_t original = twice.string("original");
    const auto audio = twice.addArray({twice.addArray({twice.real(0.5)})});
    EXPECT_EQ(fileCode([&] {
                  Project::decode(minimalWith(twice, {{original, audio}}));
              }),
              FileError::readCorruptFile);
    PlistBuilder nested;
    const std::uint32_t bpm = nested.string("bpm"), value = nested.real(120);
    const std::uint32_t music = nested.add(PlistBuilder::dictionary({bpm, bpm}, {value, value}));
    EXPECT_EQ(fileCode([&] {
                  Project::decode(minimalWith(nested, {{nested.string("music"), music}}));
              }),
              FileError::readCorruptFile);
}

TEST(ProjectCodec, SharedTreesDrawOnOneNodeBudgetForTheWholeFile) {
    // A file of some 300 kB (an unknown key's data, never decoded) and a tree of 131,071 nodes
    // once expanded (16.8 MB as libplist builds them): within what a file of that size may build
    // for one setting, past it for three.
    const auto withTreeUnder = [](std::initializer_list<const char*> keys) {
        PlistBuilder list;
        const std::uint32_t tree = list.doublingTree(16);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> extra{
            {list.string("padding"), list.data(300000)}};
        for (const char* key : keys)
            extra.emplace_back(list.string(key), tree);
        return minimalWith(list, extra);
    };
    // Alone, the tree is decoded, and is no rack.
    const auto one = withTreeUnder({"rack"});
    try {
        Project::decode(one);
        ADD_FAILURE() << "opened";
    } catch (const FileError& error) {
        ADD_FAILURE() << "refused as damaged: " << error.what();
    } catch (const PluginError&) {
    }
    const auto three = withTreeUnder({"rack", "envelope", "directEffects"});
    EXPECT_EQ(fileCode([&] { Project::decode(three); }), FileError::readCorruptFile);
}

// A project whose "original" and "edited" are both one list of `channels` references to one sample
// array of `frames` samples alternating 0.25 and -0.5, as a writer that uniques equal objects makes
// it: the file grows with the frames only, the audio it stands for with both.
std::vector<std::uint8_t> sharedReferences(std::uint64_t channels, std::uint64_t frames) {
    auto head = [](std::vector<std::uint8_t>& out, std::uint64_t count) {
        if (count < 15) {
            out.push_back(std::uint8_t(0xA0 | count));
            return;
        }
        out.push_back(0xAF);
        out.push_back(0x13);
        for (int i = 7; i >= 0; --i)
            out.push_back(std::uint8_t(count >> (8 * i)));
    };
    std::vector<std::vector<std::uint8_t>> objects = {
        {0xD4, 1, 2, 3, 4, 5, 6, 7, 7},                 // 0 root
        {0x54, 'n', 'a', 'm', 'e'},                     // 1
        {0x54, 'r', 'a', 't', 'e'},                     // 2
        {0x58, 'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}, // 3
        {0x56, 'e', 'd', 'i', 't', 'e', 'd'},           // 4
        {0x51, 'x'},                                    // 5
        {0x11, 0x1F, 0x40},                             // 6 8000
        {},                                             // 7 the channel list
        {},                                             // 8 the one sample array
        {0x22, 0x3E, 0x80, 0, 0},                       // 9 0.25
        {0x22, 0xBF, 0x00, 0, 0},                       // 10 -0.5
    };
    head(objects[7], channels);
    objects[7].insert(objects[7].end(), channels, 8);
    head(objects[8], frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        objects[8].push_back(i % 2 == 0 ? 9 : 10);
    std::vector<std::uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets)
        for (int i = 7; i >= 0; --i)
            out.push_back(std::uint8_t(offset >> (8 * i)));
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 8, 1});
    for (int i = 7; i >= 0; --i)
        out.push_back(std::uint8_t(objects.size() >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        out.push_back(0);
    for (int i = 7; i >= 0; --i)
        out.push_back(std::uint8_t(table >> (8 * i)));
    return out;
}

TEST(ProjectCodec, SharedReferencesAreCountedInFullAndDecodedOnce) {
    // Two channels of 1000 frames, "original" and "edited" alike: 16000 bytes of audio counted.
    const auto bytes = sharedReferences(2, 1000);
    const Project project = Project::decode(bytes, 16000);
    ASSERT_EQ(project.original.size(), 2u);
    ASSERT_EQ(project.edited.size(), 2u);
    std::vector<float> expected(1000);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = i % 2 == 0 ? 0.25f : -0.5f;
    EXPECT_EQ(*project.edited[1], expected);
    // One buffer serves every reference.
    EXPECT_EQ(project.original[0], project.original[1]);
    EXPECT_EQ(project.original[0], project.edited[0]);
    // One byte over the budget is damaged.
    EXPECT_EQ(fileCode([&] { Project::decode(bytes, 15999); }), FileError::readCorruptFile);
    ScratchFolder folder;
    const std::string file = folder.file("shared.brdlwk");
    writeFile(file, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(*Project::read(file, 16000).original[0], expected);
}

// A list of thousands of short sample arrays, each named again further on: decoded in the list's
// order, each array once (every entry that names it gets its buffer), from the bytes as from the
// file; an entry that is no array, far down the list, is the one the error names.
TEST(ProjectCodec, AListOfThousandsOfArraysIsDecodedInOrderEachArrayOnce) {
    constexpr std::uint32_t arrays = 3000, entries = 9000;
    auto samplesOfArray = [](std::uint32_t a) {
        std::vector<float> samples;
        for (std::uint32_t j = 0; j < a % 7; ++j)
            samples.push_back(float(a * 7 + j) / 65536.0f);
        return samples;
    };
    // Entry e names array 7e mod 3000: the first 3000 entries name every array, out of order.
    auto build = [&](std::int64_t notAnArrayAt) {
        PlistBuilder list;
        const std::uint32_t outer = list.placeholder();
        std::vector<std::uint32_t> inner;
        for (std::uint32_t a = 0; a < arrays; ++a) {
            std::vector<std::uint32_t> numbers;
            for (float sample : samplesOfArray(a)) {
                const auto bits = std::bit_cast<std::uint32_t>(sample);
                numbers.push_back(list.add({0x22, std::uint8_t(bits >> 24), std::uint8_t(bits >> 16),
                                            std::uint8_t(bits >> 8), std::uint8_t(bits)}));
            }
            inner.push_back(list.addArray(numbers));
        }
        const std::uint32_t text = list.string("x");
        std::vector<std::uint32_t> items;
        for (std::uint32_t e = 0; e < entries; ++e)
            items.push_back(std::int64_t(e) == notAnArrayAt ? text : inner[(e * 7) % arrays]);
        list.set(outer, PlistBuilder::array(items));
        return list.bytes(outer);
    };
    const std::vector<std::uint8_t> bytes = build(-1);
    ScratchFolder folder;
    const std::string file = folder.file("arrays.plist");
    writeFile(file, std::string(bytes.begin(), bytes.end()));
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        const BinaryPlistReader fromBytes(bytes), fromFile(fd, bytes.size());
        for (const BinaryPlistReader* reader : {&fromBytes, &fromFile}) {
            const std::vector<Channel> read = reader->channels(reader->root(), "audio");
            ASSERT_EQ(read.size(), entries);
            for (std::uint32_t e = 0; e < entries; ++e) {
                ASSERT_EQ(*read[e], samplesOfArray((e * 7) % arrays)) << e;
                if (e >= arrays) ASSERT_EQ(read[e], read[e - arrays]) << e;
            }
        }
    }
    ::close(fd);
    const std::vector<std::uint8_t> damaged = build(5000);
    const BinaryPlistReader reader(damaged);
    EXPECT_NE(message([&] { reader.channels(reader.root(), "audio"); }).find("audio[5000]"), std::string::npos);
}

TEST(ProjectCodec, SharedReferencesBeyondTheMachinesBudgetAllocateNothing) {
    // A file of a few hundred kilobytes whose references stand for more audio than the import
    // budget (half this computer's memory). Read in a child whose address space is capped well
    // below that audio: a reader that made any of it would fail there to allocate.
    const std::uint64_t channels = 4096;
    const std::uint64_t budget = importMemoryBudget(physicalMemoryBytes());
    const std::uint64_t frames = budget / (2 * channels * sizeof(float)) + 1;
    ScratchFolder folder;
    const std::string file = folder.file("shared-beyond.brdlwk");
    const auto bytes = sharedReferences(channels, frames);
    writeFile(file, std::string(bytes.begin(), bytes.end()));
    ASSERT_LT(std::filesystem::file_size(file), projectSizeLimit);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGE_SIZE)) + (rlim_t(512) << 20);
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(5);
        try {
            Project::read(file);
        } catch (const FileError& error) {
            ::_exit(error.code() == FileError::readCorruptFile ? 0 : 2);
        } catch (const std::bad_alloc&) {
            ::_exit(3);
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // 0: refused as damaged; 1 opened; 2 another file error; 3 out of memory; 4 another error.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProjectCodec, SavingChecksTheReadersRulesAndKeepsTheTarget) {
    ScratchFolder folder;
    const std::string file = folder.file("keep.brdlwk");
    writeFile(file, "earlier");
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"705600 Hz", [](Project& p) { p.rate = 705600; },
         "The sample rate must be between 8000 and 384000 Hz."},
        {"6000 Hz", [](Project& p) { p.rate = 6000; }, "The sample rate must be between 8000 and 384000 Hz."},
        {"NaN",
         [](Project& p) {
             p.edited = {channel({0, std::numeric_limits<float>::quiet_NaN()})};
         },
         "The audio holds a sample that is not a finite number."},
        // Samples are looked at eight side by side, then the rest one by one.
        {"infinity, eighth of eight",
         [](Project& p) {
             std::vector<float> samples(21, 0.5f);
             samples[7] = -std::numeric_limits<float>::infinity();
             p.original = {channel(samples)};
         },
         "The audio holds a sample that is not a finite number."},
        {"NaN, after the last eight",
         [](Project& p) {
             std::vector<float> samples(21, -0.25f);
             samples[20] = std::bit_cast<float>(0xFFC00001u);
             p.original = {channel(samples)};
         },
         "The audio holds a sample that is not a finite number."},
        {"17 channels", [](Project& p) { p.edited.assign(17, channel({0})); },
         "The audio must have 1 to 16 channels."},
        {"ragged", [](Project& p) { p.original.push_back(channel({0})); },
         "The audio channels differ in length."},
        {"grid",
         [](Project& p) {
             MusicalGrid g;
             g.bpm = 0;
             p.music = g;
         },
         "The musical grid is not valid."},
    };
    for (const Case& c : cases) {
        Project project = everything();
        c.change(project);
        EXPECT_EQ(message([&] { project.write(file); }), c.message) << c.name;
        EXPECT_EQ(readFile(file), "earlier") << c.name;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"keep.brdlwk"});
}

TEST(ProjectCodec, TooLargeProjectIsRefusedBeforeWriting) {
    // 32 channels over 4.2 million distinct samples: the four-byte references alone pass the limit.
    // The edited audio differs from the original, so neither list refers to the other's arrays.
    Project project;
    project.name = QStringLiteral("big");
    project.rate = 8000;
    std::vector<float> samples(4'200'000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i);
    project.original.assign(16, channel(samples));
    std::reverse(samples.begin(), samples.end());
    project.edited.assign(16, channel(std::move(samples)));
    EXPECT_GT(project.encodedSize(), projectSizeLimit);
    ScratchFolder folder;
    EXPECT_EQ(message([&] { project.write(folder.file("big.brdlwk")); }),
              "The project would be larger than the 512 MB project limit.");
    EXPECT_TRUE(folder.entries().empty());
}

TEST(ProjectFileNames, CanonicalNamesAndRecognition) {
    const std::vector<std::pair<QString, QString>> names = {
        {"session", "session.brdlwk"},
        {"session.marrow.marrow.", "session.brdlwk"},
        {"session.BRDLWK.brdlwk", "session.brdlwk"},
        {"session.MARROW", "session.brdlwk"},
        {"mix.version.2", "mix.version.2.brdlwk"},
        {"...", "Lorvane Brindlewick-session.brdlwk"},
        {"音 session.marrow", "音 session.brdlwk"},
        {"Mix.wav", "Mix.wav.brdlwk"},
        {"old.MARROW.brdlwk.", "old.brdlwk"},
        {"   ", "Lorvane Brindlewick-session.brdlwk"},
        {"/some/folder/take.brdlwk", "take.brdlwk"},
    };
    for (const auto& [proposed, canonical] : names) {
        EXPECT_EQ(ProjectFile::filename(proposed), canonical) << proposed.toStdString();
        EXPECT_EQ(ProjectFile::filename(canonical), canonical) << proposed.toStdString();
    }
    for (const char* path :
         {"session.brdlwk", "legacy.marrow", "legacy.marrow.marrow.", "UPPER.BRDLWK", "a.marrow."})
        EXPECT_TRUE(ProjectFile::isProject(QUrl::fromLocalFile(QString::fromUtf8(path)))) << path;
    for (const char* path : {"audio.wav", ".brdlwk", "brdlwk"})
        EXPECT_FALSE(ProjectFile::isProject(QUrl::fromLocalFile(QString::fromUtf8(path)))) << path;
}

} // namespace
} // namespace tq
