// The glossary: its size and sharing, the quoted texts, and the lookup's fallbacks.
#include "main/workspace/DefinitionText.hpp"

#include "main/audio/model/EffectKind.hpp"

#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace text = tq::DefinitionText;

namespace {

TEST(DefinitionText, HoldsTheListedTermsWithTheirSharedTexts) {
    const auto& rows = text::rows();
    std::set<std::string_view> terms, texts;
    for (const auto& [term, explanation] : rows) {
        terms.insert(term);
        texts.insert(explanation);
        const auto length = QString::fromUtf8(explanation.data(), qsizetype(explanation.size())).size();
        EXPECT_GE(length, 25) << term;
        EXPECT_LE(length, 169) << term;
    }
    EXPECT_EQ(rows.size(), 352u);
    EXPECT_EQ(terms.size(), 352u);
    EXPECT_EQ(texts.size(), 272u);
    for (const auto& group : {std::vector<const char*>{"Gain", "dB"},
                              {"Hz", "Frequency"},
                              {"Pen", "Envelope Pen", "Gain envelope"},
                              {"Integrated", "Integrated LUFS", "INTEGRATED", "Loudness · LUFS"}})
        for (const char* term : group)
            EXPECT_EQ(text::lookup(term), text::lookup(group.front())) << term;
}

TEST(DefinitionText, QuotesTheFixedRowsWordForWord) {
    const std::pair<const char*, const char*> quoted[] = {
        {"Frequency", "Frequency in cycles per second. Low values control bass; high values control treble."},
        {"Threshold",
         "Level where dynamics processing begins. Compression reduces levels above it; a noise gate "
         "attenuates levels below it."},
        {"Ratio",
         "Compression strength above threshold. At 4:1, a 4 dB input increase produces roughly a 1 dB "
         "output increase once compression settles."},
        {"Wet mix",
         "Balance between original (dry) and processed (wet) audio. 0% is dry; 100% is fully processed "
         "where supported."},
        {"Integrated LUFS",
         "Average perceived loudness using K-weighting and gating. More negative LUFS is quieter. "
         "This app’s estimate is not a certified broadcast measurement."},
        {"Notes", "Text attached to a marker and saved in the Lorvane Brindlewick project, not automatically "
                  "embedded in exported WAV audio."},
        {"Show Hover Descriptions", "Enable or disable explanatory hover text throughout Brindlewick."},
        {"Up", "Browse the parent folder."},
        {"Stop", "Stop playback. The browser preview stops independently of the editor transport."},
    };
    for (const auto& [term, expected] : quoted)
        EXPECT_EQ(text::lookup(term), expected) << term;
}

TEST(DefinitionText, FallsBackOnKeywordsInOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"threshold", "Threshold"},          {"Crossover frequency", nullptr}, // the crossover text
        {"Band 3 · frequency", "Frequency"}, {"Output gain frequency", "Frequency"},
        {"Attack and release", "Attack"},    {"Low GAIN", "Gain"},
        {"Side-chain wet mix", "Wet mix"},
    };
    for (const auto& [term, source] : cases) {
        if (source)
            EXPECT_EQ(text::lookup(term), text::lookup(source)) << term;
        else
            EXPECT_TRUE(
                text::lookup(term).starts_with("Frequency boundary between adjacent compressor bands."));
    }
    EXPECT_EQ(text::lookup("Purple elephant"), "");
    EXPECT_EQ(text::lookup(""), "");
}

TEST(DefinitionText, EveryTermAViewDefinesHasAText) {
    // The editor tools' names, as the tool buttons show them.
    for (const char* tool : {"Pointer", "Envelope Pen", "Hand", "Spectral box"})
        EXPECT_FALSE(text::lookup(tool).empty()) << tool;
    for (tq::EffectKind kind : tq::EffectKind::allCases())
        for (const auto& parameter : kind.parameters())
            EXPECT_FALSE(text::lookup(parameter.title).empty())
                << kind.rawValue() << " · " << parameter.title;
    for (const auto& [term, explanation] : text::viewRows())
        EXPECT_EQ(text::lookup(term), explanation);
}

} // namespace
