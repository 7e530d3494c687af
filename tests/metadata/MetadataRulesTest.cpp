// Batch rules per field and the change preview, by the cases that decide their results.
#include "main/metadata/MetadataRules.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

TEST(MetadataRules, RawValuesRoundTripExactly) {
    for (MetadataRule rule : allMetadataRules())
        EXPECT_EQ(metadataRule(rawValue(rule)), rule);
    EXPECT_EQ(rawValue(MetadataRule::missing), "Fill missing");
    EXPECT_EQ(metadataRule("replace"), std::nullopt);
    EXPECT_EQ(metadataRule("Fill Missing"), std::nullopt);
}

TEST(MetadataRules, EachRuleMeetsTheExistingValue) {
    struct Case {
        MetadataRule rule;
        std::string batch;
        std::optional<std::string> existing;
        std::string path;
        int index;
        std::string expected;
    } cases[] = {
        {MetadataRule::replace, "New", "Old", "a.wav", 1, "New"},
        {MetadataRule::replace, "", "Old", "a.wav", 1, ""},
        {MetadataRule::missing, "New", "   ", "a.wav", 1, "   "},
        {MetadataRule::missing, "New", "", "a.wav", 1, "New"},
        {MetadataRule::missing, "New", std::nullopt, "a.wav", 1, "New"},
        {MetadataRule::append, "New", std::nullopt, "a.wav", 1, "New"},
        {MetadataRule::append, " two", "One", "a.wav", 1, "One two"},
        {MetadataRule::prefix, "", "Old", "a.wav", 1, "Old"},
        {MetadataRule::prefix, "Pre ", "Old", "a.wav", 1, "Pre Old"},
        {MetadataRule::templated, "{filename} ({index})", "x", "/f/Take 3.wav", 2, "Take 3 (2)"},
        {MetadataRule::templated, "{value} remastered", "Song", "a.wav", 1, "Song remastered"},
        {MetadataRule::templated, "{FILENAME}", "x", "a.wav", 1, "{FILENAME}"},
        {MetadataRule::templated, "{filename}", "X", "/f/{value}.wav", 1, "X"},
        {MetadataRule::templated, "{filename}", "X", "/f/a.b.wav", 1, "a.b"},
        {MetadataRule::clear, "New", "Old", "a.wav", 1, ""},
    };
    for (const Case& c : cases) {
        MetadataBatch batch;
        batch.enabled = {"INAM"};
        batch.rules = {{"INAM", c.rule}};
        batch.values = {{"INAM", c.batch}};
        MetadataFile file{"id", c.path, {}};
        if (c.existing) file.values["INAM"] = *c.existing;
        EXPECT_EQ(batch.changes(file, c.index), (MetadataValues{{"INAM", c.expected}}))
            << rawValue(c.rule) << " " << c.batch;
    }
}

TEST(MetadataRules, PreviewListsCheckedFieldsOfTargetsInIdOrder) {
    MetadataBatch batch;
    batch.files = {{"a", "/x/First.wav", {{"INAM", "T"}}}, {"b", "/x/Second.wav", {}}};
    batch.enabled = {"description", "INAM", "codingHistory", "IART"};
    batch.rules = {
        {"IART", MetadataRule::clear}, {"ICMT", MetadataRule::clear}, {"INAM", MetadataRule::templated}};
    batch.values = {{"INAM", "{value}#{index}"}, {"description", "d"}};
    batch.selectedOnly = true;
    batch.targets = {"b"};
    EXPECT_EQ(batch.previewText(), "Second.wav \u00B7 IART\n  Before: \n  After:  \n\n"
                                   "Second.wav \u00B7 INAM\n  Before: \n  After:  #1\n\n"
                                   "Second.wav \u00B7 codingHistory\n  Before: \n  After:  \n\n"
                                   "Second.wav \u00B7 description\n  Before: \n  After:  d");
    batch.selectedOnly = false;
    EXPECT_EQ(batch.changes(batch.files[0], 1).at("INAM"), "T#1");
    EXPECT_EQ(batch.targetFiles().size(), 2u);

    batch.selectedOnly = true;
    batch.targets.clear();
    EXPECT_EQ(batch.previewText(), "No target files or fields selected.");
    batch.selectedOnly = false;
    batch.enabled.clear();
    EXPECT_EQ(batch.previewText(), "No target files or fields selected.");
}

} // namespace
} // namespace tq
