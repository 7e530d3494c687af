#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/loudness/LoudnessPresetSelection.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tq;

namespace {

const LoudnessDeliveryPreset& preset(const std::string& id) {
    const LoudnessDeliveryPreset* row = LoudnessDeliveryPreset::find(id);
    if (!row) throw std::runtime_error("no preset " + id);
    return *row;
}

AudioReport report(double integrated, double peak, std::optional<double> truePeak = std::nullopt) {
    AudioReport r;
    r.integrated = integrated;
    r.peak = peak;
    r.truePeak = truePeak;
    return r;
}

} // namespace

TEST(LoudnessDeliveryPresets, TableInButtonOrderWithParsableSources) {
    const char* ids[] = {"ebu",     "atsc",        "spotify", "soundcloud", "apple-podcasts",
                         "youtube", "apple-music", "amazon"};
    const char* shortNames[] = {"EBU R 128",      "ATSC A/85", "Spotify",     "SoundCloud",
                                "Apple Podcasts", "YouTube",   "Apple Music", "Amazon Music"};
    ASSERT_EQ(LoudnessDeliveryPreset::all().size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        const LoudnessDeliveryPreset& row = LoudnessDeliveryPreset::all()[i];
        EXPECT_EQ(row.id, ids[i]);
        EXPECT_EQ(row.shortName(), shortNames[i]);
        EXPECT_EQ(row.workingReference, i >= 5) << row.id;
        const QUrl url(QString::fromStdString(row.source), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid() && url.scheme() == "https") << row.source;
    }
    EXPECT_EQ(preset("atsc").tolerance, 2.0);
    EXPECT_EQ(preset("atsc").ceiling, -2);
}

TEST(LoudnessDeliveryPresets, AssessmentAppliesTheFirstRuleThatMatches) {
    const std::string measure =
        "Measure current audio to check the target. True peak requires current measurement.";
    const std::string outside = "Outside target window: ";
    const std::string sampleScreen =
        "Sample peak already exceeds or reaches the required true-peak boundary (";
    const struct {
        const char* id;
        std::optional<AudioReport> report;
        bool current, whole;
        int channels;
        std::string begins;
    } cases[] = {
        {"ebu", report(-23, -10, -9), false, true, 2, measure},
        {"ebu", std::nullopt, true, true, 2, measure},
        {"ebu", report(-23, -10), true, false, 6, "Unsupported: multichannel loudness requires"},
        {"ebu", report(-23, -10), true, false, 2, "Selection/channel only: not a complete programme check."},
        {"ebu", report(std::numeric_limits<double>::infinity(), -10), true, true, 2,
         "No valid integrated LUFS"},
        {"ebu", report(-23.2, -10), true, true, 2,
         "Measured target window met; true peak and encoded output"},
        {"ebu", report(-23.21, -10), true, true, 2, outside + "-0.21 LU."},
        {"ebu", report(-21.63, -10), true, true, 2, outside + "+1.37 LU."},
        {"spotify", report(-13.9, -2.5, -1.5), true, true, 2, "True peak -1.50 dBTP exceeds the boundary."},
        {"spotify", report(-14.0, -2.5, -1.5), true, true, 2, "Measured target and true-peak boundary met"},
        {"spotify", report(-14.0, -1.0), true, true, 2, sampleScreen + "-1.0 dBTP)"},
        {"soundcloud", report(-13.9, -1.5), true, true, 2, sampleScreen + "-2.0 dBTP)"},
        {"atsc", report(-24, -5, -2.0), true, true, 2, "True peak -2.00 dBTP exceeds"},
        {"atsc", report(-24, -2.000005), true, true, 2, sampleScreen + "-2.0 dBTP)"},
        {"atsc", report(-24, -5), true, true, 2, "Measured target window met; dialog/anchor scope"},
        {"ebu", report(-23, -5, -1.0), true, true, 2, "Measured target and true-peak boundary met"},
        {"ebu", report(-23, -0.999995), true, true, 2, "Measured target window met;"},
        {"youtube", report(-14, -5), true, true, 2,
         "Working-reference target met; not a published service rule."},
        {"amazon", report(-14, -5, -1.5), true, true, 2,
         "Working-reference target and measured true-peak boundary"},
    };
    for (const auto& c : cases) {
        const std::string text = preset(c.id).assessment(c.report, c.current, c.whole, c.channels);
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << c.id << ": " << text;
    }
}

TEST(LoudnessDeliveryPresets, EveryVerdictLeavesSomethingUnverified) {
    for (const LoudnessDeliveryPreset& row : LoudnessDeliveryPreset::all())
        for (const auto& truePeak : {std::optional<double>(), std::optional<double>(row.ceiling - 1)}) {
            const std::string text =
                row.assessment(report(row.target, row.ceiling - 3, truePeak), true, true, 2);
            EXPECT_NE(text.find("unverified"), std::string::npos) << row.id << ": " << text;
        }
}

class PresetStudio : public ::testing::Test {
  protected:
    void SetUp() override {
        ParameterUndoContext::active = false;
        ParameterUndoContext::depth = 0;
        studio.timer()->stop();
    }
    Studio studio;
};

TEST_F(PresetStudio, LoadSetsLufsTargetCeilingProtectionAndLeavesLimitingOff) {
    const LoudnessDeliveryPreset& atsc = preset("atsc");
    studio.setLimitPeaks(true);
    studio.setRemoveDC(false);
    studio.setLoudnessMode("Peak");
    const bool wasActive = ParameterUndoContext::active;
    atsc.load(studio);
    EXPECT_EQ(ParameterUndoContext::active, wasActive);
    EXPECT_EQ(studio.loudnessMode(), "LUFS");
    EXPECT_EQ(studio.loudnessTarget(), -24);
    EXPECT_EQ(studio.peakCeiling(), -2);
    EXPECT_FALSE(studio.limitPeaks());
    EXPECT_TRUE(studio.protectLoudnessTruePeak());
    EXPECT_FALSE(studio.removeDC());
    EXPECT_TRUE(atsc.matches(studio));
    EXPECT_FALSE(preset("ebu").matches(studio));

    studio.setLimitPeaks(true);
    EXPECT_TRUE(atsc.matches(studio)) << "limiting is not compared";
    studio.setLoudnessTarget(-23.9);
    EXPECT_FALSE(atsc.matches(studio));
    studio.setLoudnessTarget(-24.000001);
    EXPECT_TRUE(atsc.matches(studio));
    studio.setLoudnessMode("RMS");
    EXPECT_FALSE(atsc.matches(studio));
}

TEST(LoudnessPresetSelection, StartsCustomAndAnnouncesOnlyChanges) {
    LoudnessPresetSelection selection;
    int announced = 0;
    QObject::connect(&selection, &LoudnessPresetSelection::idChanged, [&announced] { ++announced; });
    EXPECT_EQ(selection.id(), "custom");
    selection.setId("ebu");
    selection.setId("ebu");
    EXPECT_EQ(selection.id(), "ebu");
    EXPECT_EQ(announced, 1);
}
