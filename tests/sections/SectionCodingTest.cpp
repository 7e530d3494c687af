// The stored form of an arrangement, read back by plistutil and Python's plistlib, files written by
// plistlib decoded, and damaged or oversized forms refused.
#include "main/sections/SectionCoding.hpp"
#include "main/audio/clip/FileError.hpp"
#include "tests/support/PlistBuilder.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace tq {
namespace {

using testsupport::ScratchFolder;

AudioClip wave(int64_t frames, size_t channels, float scale) {
    std::vector<Samples> samples(channels);
    for (size_t k = 0; k < channels; ++k)
        for (int64_t i = 0; i < frames; ++i)
            samples[k].push_back(float(std::sin(0.02 * double(i) + double(k))) * scale);
    return AudioClip::fromSamples(std::move(samples), 48000);
}

// Two sources and three sections; the first two carry an envelope from a split.
SectionTimeline sample() {
    SectionTimeline timeline(wave(3000, 2, 0.5f), "Intro");
    timeline.sections[0].gain = -3;
    timeline.sections[0].fadeIn = 0.01;
    timeline.split(1000);
    const SectionTimeline pasted(wave(500, 2, 0.25f), "Pasted audio");
    timeline.sources.insert(pasted.sources.begin(), pasted.sources.end());
    timeline.sections.push_back(pasted.sections[0]);
    timeline.crossfadeMS = 2.5;
    timeline.equalPower = true;
    return timeline;
}

std::string python(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/usr/bin/python3", "-c", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = testsupport::runProcess(command);
    EXPECT_EQ(result.exitCode, 0) << result.error;
    return result.output;
}

void expectSameRender(const SectionTimeline& a, const SectionTimeline& b) {
    const AudioClip x = a.render(), y = b.render();
    ASSERT_EQ(x.channelCount(), y.channelCount());
    for (size_t k = 0; k < x.channelCount(); ++k)
        EXPECT_EQ(x.channel(k), y.channel(k));
}

TEST(SectionCoding, RoundTripKeepsEverything) {
    const SectionTimeline timeline = sample();
    const SectionTimeline decoded = decodedSectionTimeline(encodedSectionTimeline(timeline));
    EXPECT_TRUE(decoded == timeline);
    expectSameRender(decoded, timeline);
}

TEST(SectionCoding, IndependentReadersSeeTheDocumentedForm) {
    ScratchFolder folder;
    const std::string file = folder.file("timeline.plist");
    const SectionTimeline timeline = sample();
    const auto bytes = encodedSectionTimeline(timeline);
    testsupport::writeFile(file, std::string(bytes.begin(), bytes.end()));

    const auto xml = testsupport::runProcess({"plistutil", "-i", file, "-f", "xml"});
    ASSERT_EQ(xml.exitCode, 0) << xml.error;
    EXPECT_NE(xml.output.find("<key>crossfadeMS</key>"), std::string::npos);

    const std::string report = python(R"(
import plistlib, sys
t = plistlib.load(open(sys.argv[1], 'rb'))
print(list(t))
s = t['sources']
print([type(x).__name__ for x in s])
print([list(x) for x in t['sections']])
print([list(s[i]) for i in range(1, len(s), 2)])
print(len(s[1]['channels']), len(s[1]['channels'][0]))
)",
                                      {file});
    EXPECT_EQ(report,
              "['sources', 'sections', 'automatic', 'crossfadeMS', 'equalPower']\n"
              "['str', 'dict', 'str', 'dict']\n"
              "[['id', 'source', 'name', 'lower', 'upper', 'gain', 'fadeIn', 'fadeOut', 'envelopeLower', "
              "'envelopeUpper'], ['id', 'source', 'name', 'lower', 'upper', 'gain', 'fadeIn', 'fadeOut', "
              "'envelopeLower', 'envelopeUpper'], ['id', 'source', 'name', 'lower', 'upper', 'gain', "
              "'fadeIn', 'fadeOut']]\n"
              "[['channels', 'rate'], ['channels', 'rate']]\n"
              "2 " +
                  std::to_string(timeline.sources.begin()->second.frames()) + "\n");
}

TEST(SectionCoding, DecodesWhatPlistlibWrites) {
    // 8-byte reals, integers for whole values and shared equal objects, as another writer lays them.
    ScratchFolder folder;
    const std::string file = folder.file("written.plist");
    python(R"(
import plistlib, sys, math
source = '6F9619FF-8B86-D011-B42D-00C04FC964FF'
channel = [0.5] * 100 + [math.sin(i * 0.1) * 0.25 for i in range(400)]
t = {'sources': [source, {'channels': [channel, channel], 'rate': 48000}],
     'sections': [{'id': 'A0000000-0000-4000-8000-000000000001', 'source': source, 'name': 'One',
                   'lower': 0, 'upper': 300, 'gain': 0, 'fadeIn': 0, 'fadeOut': 0.001},
                  {'id': 'A0000000-0000-4000-8000-000000000002', 'source': source.lower(), 'name': 'Two',
                   'lower': 100, 'upper': 500, 'gain': -6.0, 'fadeIn': 0, 'fadeOut': 0,
                   'envelopeLower': 50, 'envelopeUpper': 500}],
     'automatic': True, 'crossfadeMS': 1, 'equalPower': False}
plistlib.dump(t, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)",
           {file});
    const std::string bytes = testsupport::readFile(file);
    const SectionTimeline decoded =
        decodedSectionTimeline(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(decoded.sources.size(), 1u);
    ASSERT_EQ(decoded.sections.size(), 2u);
    EXPECT_EQ(decoded.sources.begin()->second.rate(), 48000);
    EXPECT_EQ((*decoded.sources.begin()->second.channels()[1])[0], 0.5f);
    EXPECT_EQ(decoded.sections[1].source, decoded.sections[0].source);
    EXPECT_EQ(decoded.sections[1].envelopeLower, 50);
    EXPECT_FALSE(decoded.sections[0].envelopeLower.has_value());
    EXPECT_EQ(decoded.crossfadeMS, 1);
    EXPECT_NO_THROW(decoded.validated());
    EXPECT_EQ(decoded.render().frames(), 300 + 400 - 48);
}

// The stored bytes of `timeline` with one key of the timeline's own dictionary left out.
std::vector<std::uint8_t> without(const SectionTimeline& timeline, const std::string& key) {
    BinaryPlistWriter::Splices splices;
    plist_t dict = static_cast<plist_t>(encodeSectionTimeline(timeline, splices));
    std::vector<std::pair<std::string, BinaryPlistWriter::Value>> entries;
    for (const char* name : {"sources", "sections", "automatic", "crossfadeMS", "equalPower"})
        if (name != key) entries.emplace_back(name, static_cast<void*>(plist_dict_get_item(dict, name)));
    auto bytes = BinaryPlistWriter(std::move(entries), splices).bytes();
    plist_free(dict);
    return bytes;
}

TEST(SectionCoding, EveryTimelineKeyIsRequired) {
    const SectionTimeline timeline = sample();
    for (const char* key : {"sources", "sections", "automatic", "crossfadeMS", "equalPower"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(decodedSectionTimeline(without(timeline, key)), PluginError);
    }
}

TEST(SectionCoding, ADeclaredHugeSourceIsRefusedBeforeAllocating) {
    // A channel of 70000 samples has its count in a 4-byte integer after the array marker; the
    // count is changed to 2^31.
    const SectionTimeline timeline(wave(70000, 1, 0.5f), "Long");
    std::vector<std::uint8_t> bytes = encodedSectionTimeline(timeline);
    const std::uint8_t head[] = {0xAF, 0x12, 0x00, 0x01, 0x11, 0x70};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(head), std::end(head));
    ASSERT_NE(at, bytes.end());
    const std::uint8_t huge[] = {0x80, 0x00, 0x00, 0x00};
    std::copy(std::begin(huge), std::end(huge), at + 2);
    try {
        decodedSectionTimeline(bytes);
        FAIL() << "the damaged form decoded";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.code() == FileError::readCorruptFile || error.code() == FileError::readTooLarge);
    }
}

TEST(SectionCoding, LimitsAreCheckedBeforeTheSamplesAreRead) {
    SectionTimeline many(wave(2000, 1, 0.5f), "Many");
    many.sections.resize(1001, many.sections[0]);
    SectionTimeline wide(wave(10, 17, 0.5f), "Wide");
    // 16 channels of one shared buffer: 67,108,880 samples stored, 16 MiB held.
    const Channel buffer = std::make_shared<const Samples>(Samples(4194305, 0.0f));
    SectionTimeline large(AudioClip(std::vector<Channel>(16, buffer), 48000), "Big");
    for (const SectionTimeline* timeline : {&many, &wide, &large}) {
        try {
            decodedSectionTimeline(encodedSectionTimeline(*timeline));
            ADD_FAILURE() << "decoded past a limit";
        } catch (const FileError& error) {
            EXPECT_EQ(error.code(), FileError::readTooLarge);
        }
    }
}

// Hostile forms whose objects are shared or whose keys repeat cost their own size once: refused in
// well under the generous bound, where decoding each reference afresh would take many minutes.
TEST(SectionCoding, SharedRecordsAndRepeatedKeysAreReadOnce) {
    const auto refusedQuickly = [](const std::vector<std::uint8_t>& bytes) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(decodedSectionTimeline(bytes), PluginError);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20);
    };
    using testsupport::PlistBuilder;
    // A timeline of no sections over `sources`, its dictionary ending in `extra` pairs.
    const auto timeline = [](PlistBuilder& list, std::uint32_t sources,
                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& extra = {}) {
        const std::uint32_t root = list.placeholder();
        std::vector<std::uint32_t> keys,
            values{sources, list.addArray({}), list.boolean(true), list.real(10), list.boolean(true)};
        for (const char* key : {"sources", "sections", "automatic", "crossfadeMS", "equalPower"})
            keys.push_back(list.string(key));
        for (const auto& [key, value] : extra) {
            keys.push_back(key);
            values.push_back(value);
        }
        list.set(root, PlistBuilder::dictionary(keys, values));
        return list.bytes(root);
    };

    // "automatic" 60,000 times more, each the same tree of 262,143 nodes.
    PlistBuilder repeated;
    const std::uint32_t tree = repeated.doublingTree(17), automatic = repeated.string("automatic");
    refusedQuickly(timeline(repeated, repeated.addArray({}),
                            std::vector<std::pair<std::uint32_t, std::uint32_t>>(60000, {automatic, tree})));

    // 60,000 sources sharing one record of 60,000 keys (and one identifier, which refuses them).
    PlistBuilder shared;
    std::vector<std::uint32_t> keys{shared.string("channels"), shared.string("rate")};
    std::vector<std::uint32_t> values{shared.addArray({}), shared.real(48000)};
    const std::uint32_t filler = shared.boolean(false);
    for (int i = 0; i < 60000; ++i) {
        keys.push_back(shared.string("k" + std::to_string(i)));
        values.push_back(filler);
    }
    const std::uint32_t record = shared.add(PlistBuilder::dictionary(keys, values));
    const std::uint32_t id = shared.string("4C3E1D2A-0000-4000-8000-000000000001");
    std::vector<std::uint32_t> sources;
    for (int i = 0; i < 60000; ++i)
        sources.insert(sources.end(), {id, record});
    refusedQuickly(timeline(shared, shared.addArray(sources)));
}

} // namespace
} // namespace tq
