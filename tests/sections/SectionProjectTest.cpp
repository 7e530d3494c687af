// A sectioned project: its stored form seen by plistutil and plistlib, the arrangement kept through
// saving and opening, and every way a stored arrangement can be wrong dropping it while the project
// opens with its edited audio.
#include "main/audio/clip/FileError.hpp"
#include "main/documents/Project.hpp"
#include "main/sections/SectionCoding.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <functional>

namespace tq {
namespace {

using testsupport::ScratchFolder;

AudioClip tone(int64_t frames) {
    std::vector<Samples> samples(2);
    for (int64_t i = 0; i < frames; ++i) {
        samples[0].push_back(float(std::sin(0.05 * double(i)) * 0.4));
        samples[1].push_back(float(std::cos(0.03 * double(i)) * 0.2));
    }
    return AudioClip::fromSamples(std::move(samples), 48000);
}

SectionTimeline arranged() {
    SectionTimeline timeline(tone(20000), "Take");
    timeline.split(5000);
    // The second half trimmed: its fades follow its own edges again.
    timeline.sections[1].lower += 3000;
    timeline.sections[1].envelopeLower.reset();
    timeline.sections[1].envelopeUpper.reset();
    timeline.sections[1].gain = -4;
    return timeline;
}

Project project(const SectionTimeline& timeline) {
    Project p;
    p.name = "Take";
    p.rate = 48000;
    p.original = timeline.sources.begin()->second.channels();
    p.edited = timeline.render().channels;
    p.markers = std::vector<Cue>{Cue{Uuid::random(), 0.01, "M", ""}};
    p.sections = timeline;
    return p;
}

// The bytes of a project whose "sections" is `timeline` as changed by `damage` (its libplist
// dictionary), written without the checks that saving applies.
std::vector<std::uint8_t> rawProject(const Project& p, const SectionTimeline& timeline,
                                     const std::function<void(plist_t)>& damage) {
    BinaryPlistWriter::Splices splices;
    plist_t sections = static_cast<plist_t>(encodeSectionTimeline(timeline, splices));
    damage(sections);
    plist_t name = plist_new_string("Take"), rate = plist_new_real(p.rate);
    std::vector<std::pair<std::string, BinaryPlistWriter::Value>> entries = {
        {"name", static_cast<void*>(name)},
        {"rate", static_cast<void*>(rate)},
        {"original", &p.original},
        {"edited", &p.edited},
        {"sections", static_cast<void*>(sections)}};
    auto bytes = BinaryPlistWriter(std::move(entries), splices).bytes();
    plist_free(sections);
    plist_free(name);
    plist_free(rate);
    return bytes;
}

TEST(SectionProject, StoredFormSeenByIndependentReaders) {
    ScratchFolder folder;
    const std::string file = folder.file("take.brdlwk");
    project(arranged()).write(file);
    const auto xml = testsupport::runProcess({"plistutil", "-i", file, "-f", "xml"});
    ASSERT_EQ(xml.exitCode, 0) << xml.error;
    EXPECT_NE(xml.output.find("<key>envelopeUpper</key>"), std::string::npos);
    const auto report = testsupport::runProcess({"/usr/bin/python3", "-c", R"(
import plistlib, sys
p = plistlib.load(open(sys.argv[1], 'rb'))
print(list(p))
s = p['sections']
print(list(s))
print([type(x).__name__ for x in s['sources']])
print([list(x) for x in s['sections']])
)",
                                                 file});
    ASSERT_EQ(report.exitCode, 0) << report.error;
    EXPECT_EQ(report.output,
              "['name', 'rate', 'original', 'edited', 'markers', 'sections']\n"
              "['sources', 'sections', 'automatic', 'crossfadeMS', 'equalPower']\n"
              "['str', 'dict']\n"
              "[['id', 'source', 'name', 'lower', 'upper', 'gain', 'fadeIn', 'fadeOut', "
              "'envelopeLower', 'envelopeUpper'], ['id', 'source', 'name', 'lower', 'upper', 'gain', "
              "'fadeIn', 'fadeOut']]\n");
}

TEST(SectionProject, TheArrangementSurvivesSavingAndOpening) {
    ScratchFolder folder;
    const std::string file = folder.file("take.brdlwk");
    const SectionTimeline timeline = arranged();
    project(timeline).write(file);
    const Project read = Project::read(file);
    EXPECT_FALSE(read.sectionsDropped);
    ASSERT_TRUE(read.sections.has_value());
    EXPECT_TRUE(*read.sections == timeline);
}

TEST(SectionProject, AnArrangementThatIsNotTheAudioIsDropped) {
    struct Case {
        const char* name;
        std::function<void(Project&, SectionTimeline&)> change;
        std::function<void(plist_t)> damage;
    };
    const auto none = [](Project&, SectionTimeline&) {};
    const Case cases[] = {
        {"a required key missing", none, [](plist_t s) { plist_dict_remove_item(s, "equalPower"); }},
        {"a section of the wrong kind", none,
         [](plist_t s) { plist_array_append_item(plist_dict_get_item(s, "sections"), plist_new_bool(1)); }},
        {"invalid: a gain of 30 dB", [](Project&, SectionTimeline& t) { t.sections[0].gain = 30; }, {}},
        {"invalid: the envelope inside the range",
         [](Project&, SectionTimeline& t) { t.sections[1].envelopeLower = t.sections[1].lower + 10; },
         {}},
        {"renders other audio", [](Project&, SectionTimeline& t) { t.sections[1].gain = -5; }, {}},
        {"another rate", [](Project& p, SectionTimeline&) { p.rate = 44100; }, {}},
        {"another channel count", [](Project& p, SectionTimeline&) { p.edited.pop_back(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionTimeline timeline = arranged();
        Project p = project(timeline);
        c.change(p, timeline);
        const auto bytes = rawProject(
            p, timeline, c.damage ? c.damage : [](plist_t) {});
        const Project read = Project::decode(bytes);
        EXPECT_TRUE(read.sectionsDropped);
        EXPECT_FALSE(read.sections.has_value());
        EXPECT_EQ(read.edited.size(), p.edited.size());
    }
}

TEST(SectionProject, ADeclaredHugeSourceIsDroppedWithoutAllocatingIt) {
    // A source channel of 70000 samples, its count (a 4-byte integer after the array marker)
    // changed to 2^31.
    // Original, edited and source audio all differ, so each list has arrays of its own (equal
    // channels would be written once).
    SectionTimeline timeline(tone(70000), "Long");
    timeline.sections[0].gain = -4;
    Project p = project(timeline);
    p.original = {std::make_shared<const Samples>(70000, 0.25f), std::make_shared<const Samples>(70000, -0.25f)};
    std::vector<std::uint8_t> bytes = rawProject(p, timeline, [](plist_t) {});
    const std::uint8_t head[] = {0xAF, 0x12, 0x00, 0x01, 0x11, 0x70};
    // The first two such arrays are "original"; the sources' channels follow "edited".
    auto at = bytes.begin();
    for (int i = 0; i < 5; ++i) {
        at = std::search(at, bytes.end(), std::begin(head), std::end(head));
        ASSERT_NE(at, bytes.end());
        if (i < 4) ++at;
    }
    at[2] = 0x80;
    at[3] = at[4] = at[5] = 0;
    const Project read = Project::decode(bytes);
    EXPECT_TRUE(read.sectionsDropped);
    EXPECT_EQ(read.edited.front()->size(), 70000u);
}

TEST(SectionProject, SavingRefusesAnInvalidArrangement) {
    SectionTimeline timeline = arranged();
    Project p = project(timeline);
    p.sections->sections[0].fadeIn = 900;
    EXPECT_TRUE(p.problem().has_value());
    EXPECT_THROW(p.encoded(), PluginError);
}

} // namespace
} // namespace tq
