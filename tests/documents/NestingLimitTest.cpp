// Nested values from outside are measured before a parser builds them: deep JSON, XML and binary
// property lists, and binary lists whose shared objects would expand past their size, are refused by
// the readers instead of exhausting the stack or memory.
#include "main/audio/model/NestingLimit.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/audio/model/PlistContainer.hpp"
#include "tests/support/PlistBuilder.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <sys/resource.h>

namespace tq {
namespace {

using namespace testsupport;

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string nestedJson(std::size_t depth) {
    return repeated("[", depth) + repeated("]", depth);
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string nestedXml(std::size_t depth, const std::string& inside = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist>\n<plist version=\"1.0\">" +
           repeated("<array>", depth) + inside + repeated("</array>", depth) + "</plist>\n";
}

// A chain of `depth` arrays, each holding the next.
std::vector<std::uint8_t> nestedBinary(std::size_t depth) {
    PlistBuilder list;
    const std::uint32_t top = list.placeholder();
    std::uint32_t above = top;
    for (std::size_t i = 1; i < depth; ++i) {
        const std::uint32_t next = list.placeholder();
        list.set(above, PlistBuilder::array({next}));
        above = next;
    }
    list.set(above, PlistBuilder::array({}));
    return list.bytes(top);
}

TEST(NestingLimit, TheChecksMeasureWhatTheParsersWouldBuild) {
    EXPECT_TRUE(jsonNestingWithin(nestedJson(maximumNesting)));
    EXPECT_FALSE(jsonNestingWithin(nestedJson(maximumNesting + 1)));
    // Brackets in strings, escaped quotes included, are text.
    EXPECT_TRUE(jsonNestingWithin("{\"a\": \"" + repeated("[\\\"", 2000) + "\"}"));
    EXPECT_FALSE(jsonNestingWithin("{\"a\": \"\\\\\"," + repeated("[", 600) + "}"));

    EXPECT_TRUE(plistNestingWithin(bytesOf(nestedXml(maximumNesting))));
    EXPECT_FALSE(plistNestingWithin(bytesOf(nestedXml(maximumNesting + 1))));
    // Empty elements, comments and character data do not nest.
    EXPECT_TRUE(plistNestingWithin(
        bytesOf(nestedXml(2, repeated("<array/>", 1000) + "<!-- " + repeated("<array>", 1000) + " -->" +
                                 "<string><![CDATA[" + repeated("<dict>", 1000) + "]]></string>"))));

    EXPECT_TRUE(plistNestingWithin(nestedBinary(maximumNesting)));
    EXPECT_FALSE(plistNestingWithin(nestedBinary(maximumNesting + 1)));
    // Shared objects count once per reference: 2^21 nodes from a list of a few hundred bytes.
    PlistBuilder shared;
    EXPECT_FALSE(plistNestingWithin(shared.bytes(shared.doublingTree(20))));
    PlistBuilder small;
    EXPECT_TRUE(plistNestingWithin(small.bytes(small.doublingTree(3))));

    // What libplist writes passes, binary and XML alike.
    plist_t dict = plist_new_dict();
    plist_t inner = plist_new_array();
    plist_array_append_item(inner, plist_new_string("x"));
    plist_dict_set_item(dict, "inner", inner);
    plist_dict_set_item(dict, "flag", plist_new_bool(1));
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &data, &length);
    EXPECT_TRUE(plistNestingWithin(std::span(reinterpret_cast<const std::uint8_t*>(data), length)));
    plist_to_bin_free(data);
    plist_to_xml(dict, &data, &length);
    EXPECT_TRUE(plistNestingWithin(std::span(reinterpret_cast<const std::uint8_t*>(data), length)));
    plist_to_xml_free(data);
    plist_free(dict);
}

// Nesting that crashed the property-list parser (or that would cost a hundred times its size) is
// refused as unreadable by every reader that uses the checks.
TEST(NestingLimit, DeeplyNestedInputIsRefusedByTheReaders) {
    const std::size_t deep = 200000;
    EXPECT_THROW(PlistDocument::parse(bytesOf(nestedXml(deep))), PluginError);
    EXPECT_THROW(PlistDocument::parse(nestedBinary(deep)), PluginError);
    EXPECT_THROW(parseJsonText(nestedJson(deep)), PluginError);
    EXPECT_NO_THROW(parseJsonText("{\"a\": [[1], {\"b\": []}]}"));
}

// The peak resident size of this process so far, in bytes.
std::uint64_t peakBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_maxrss) * 1024;
}

TEST(NestingLimit, AListThatWouldBuildFarMoreThanItsSizeIsRefusedBeforeItIsParsed) {
    const std::vector<std::uint8_t> state = expandingPluginState();
    ASSERT_GT(state.size(), 29'000'000u);
    ASSERT_LT(state.size(), 32'000'000u);
    const std::uint64_t before = peakBytes();
    EXPECT_FALSE(plistNestingWithin(state));
    EXPECT_THROW(PlistDocument::parse(state), PluginError);
    // Refused on the bytes: nothing near the 2.8 GB of the parsed tree was ever made.
    EXPECT_LT(peakBytes() - before, std::uint64_t(200) << 20);

    // A state as large that is one piece of data builds no more than its size: it passes, binary
    // and XML alike; so do a few thousand parameters, which cost more than their bytes.
    plist_t dict = plist_new_dict();
    const std::string component(30'000'000, 'x');
    plist_dict_set_item(dict, "component", plist_new_data(component.data(), component.size()));
    plist_t parameters = plist_new_dict();
    for (int id = 0; id < 5000; ++id)
        plist_dict_set_item(parameters, std::to_string(id).c_str(), plist_new_real(0.5));
    plist_dict_set_item(dict, "parameters", parameters);
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &data, &length);
    EXPECT_TRUE(plistNestingWithin(std::span(reinterpret_cast<const std::uint8_t*>(data), length)));
    plist_to_bin_free(data);
    plist_free(dict);

    // XML cannot share, but a node costs libplist many times the few bytes of its element.
    EXPECT_FALSE(plistNestingWithin(bytesOf(nestedXml(1, repeated("<true/>", 4'000'000)))));
    EXPECT_TRUE(plistNestingWithin(bytesOf(nestedXml(1, repeated("<true/>", 100'000)))));
}

} // namespace
} // namespace tq
