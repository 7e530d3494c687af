// The loudness views' plain rules, by tables: when a report is current, which preset is active,
// the reading text, the plot's level and cursor geometry.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/loudness/LoudnessPresetSelection.hpp"
#include "main/loudness/views/LoudnessChangePlot.hpp"
#include "main/loudness/views/LoudnessConsole.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tq {
namespace {

using windowtest::stereoDocument;

TEST(LoudnessPlotGeometry, LevelsMapFromTopAtZeroToBottomAtMinusSixty) {
    const struct {
        double lufs, y;
    } rows[] = {{3, 0}, {0, 0}, {-30, 100}, {-60, 200}, {-70, 200}, {-14, 200 * 14.0 / 60}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lufs);
        EXPECT_NEAR(LoudnessChangePlot::levelY(row.lufs, 200), row.y, 1e-9);
    }
}

TEST(LoudnessPlotGeometry, CursorFollowsTheReportRangeElseTheClip) {
    const std::optional<TimeRange> none;
    const struct {
        const char* name;
        double time;
        std::optional<TimeRange> range;
        double duration;
        std::optional<double> x;
    } rows[] = {
        {"range start", 2, TimeRange{2, 6}, 10, 0},
        {"range end", 6, TimeRange{2, 6}, 10, 400},
        {"inside the range", 3, TimeRange{2, 6}, 10, 100},
        {"before the range", 1.9, TimeRange{2, 6}, 10, std::nullopt},
        {"after the range", 6.1, TimeRange{2, 6}, 10, std::nullopt},
        {"a range that does not rise", 2, TimeRange{2, 2}, 10, std::nullopt},
        {"no range: the clip", 5, none, 10, 200},
        {"no range: the clip's end", 10, none, 10, 400},
        {"no range: past the clip", 10.5, none, 10, std::nullopt},
        {"an empty clip", 0, none, 0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<double> x = LoudnessChangePlot::cursorX(row.time, row.range, row.duration, 400);
        ASSERT_EQ(x.has_value(), row.x.has_value());
        if (x) {
            EXPECT_NEAR(*x, *row.x, 1e-9);
        }
    }
}

TEST(LoudnessConsoleRules, ReadingsShowOneDecimalOrADash) {
    EXPECT_EQ(LoudnessConsole::readingText(-14.04), "-14.0");
    EXPECT_EQ(LoudnessConsole::readingText(-0.05), "-0.1");
    EXPECT_EQ(LoudnessConsole::readingText(std::nullopt), "\u2014");
    EXPECT_EQ(LoudnessConsole::readingText(-INFINITY), "\u2014");
}

class LoudnessCurrent : public ::testing::Test {
  protected:
    void SetUp() override {
        studio.timer()->stop();
        studio.setSessions({stereoDocument("a.wav", 48000), stereoDocument("b.wav", 48000)});
        studio.choose(0, true);
    }
    Studio studio;
};

TEST_F(LoudnessCurrent, AnyChangeOfWhatWasMeasuredMakesTheReportStale) {
    const AudioClip rendered = stereoDocument("r", 48000).clip;
    const struct {
        const char* name;
        std::function<void(Studio&)> before;
        std::function<void(Studio&)> change;
        bool current;
    } rows[] = {
        {"nothing changed", {}, {}, true},
        {"a new revision", {}, [](Studio& s) { s.setRevision(s.revision() + 1); }, false},
        {"another document", {}, [](Studio& s) { s.choose(1, true); }, false},
        {"a selection made",
         {},
         [](Studio& s) {
             s.setSelection(TimeRange{0.1, 0.5});
         },
         false},
        {"the same selection",
         [](Studio& s) {
             s.setSelection(TimeRange{0.1, 0.5});
         },
         [](Studio& s) {
             s.setSelection(TimeRange{0.1, 0.5});
         },
         true},
        {"another selection",
         [](Studio& s) {
             s.setSelection(TimeRange{0.1, 0.5});
         },
         [](Studio& s) {
             s.setSelection(TimeRange{0.1, 0.6});
         },
         false},
        {"a channel selected", {}, [](Studio& s) { s.setSelectedChannel(1); }, false},
        // A/B compare and the heard preview are not part of what a report describes.
        {"compare switched on", {}, [](Studio& s) { s.setCompare(true); }, true},
        {"measured in compare, compare off", [](Studio& s) { s.setCompare(true); },
         [](Studio& s) { s.setCompare(false); }, true},
        {"measured in compare, still on", [](Studio& s) { s.setCompare(true); }, {}, true},
        {"measured with the preview, preview off",
         [&](Studio& s) {
             s.setPreviewClip(rendered);
             s.setPreviewEnabled(true);
         },
         [](Studio& s) { s.setPreviewEnabled(false); }, true},
        {"measured with the preview, rack changed since",
         [&](Studio& s) {
             s.setPreviewClip(rendered);
             s.setPreviewEnabled(true);
         },
         [&](Studio& s) {
             s.rackEdited();
             s.setPreviewClip(rendered);
         },
         true},
        {"measured with the preview, still heard",
         [&](Studio& s) {
             s.setPreviewClip(rendered);
             s.setPreviewEnabled(true);
         },
         {},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Studio s;
        s.timer()->stop();
        s.setSessions({stereoDocument("a.wav", 48000), stereoDocument("b.wav", 48000)});
        s.choose(0, true);
        if (row.before) row.before(s);
        s.setReport(AudioReport{});
        s.markReportContext();
        if (row.change) row.change(s);
        EXPECT_EQ(LoudnessConsole::current(s), row.current);
    }
    // A report never marked has no document.
    EXPECT_FALSE(LoudnessConsole::current(studio));
}

TEST_F(LoudnessCurrent, APresetIsActiveWhileItIsChosenAndItsSettingsMatch) {
    const LoudnessDeliveryPreset& spotify = *LoudnessDeliveryPreset::find("spotify");
    const QString chosen = QStringLiteral("spotify");
    spotify.load(studio);
    const struct {
        const char* name;
        std::function<void(Studio&)> change;
        QString choice;
        const char* active;
    } rows[] = {
        {"pressed", {}, chosen, "spotify"},
        {"custom chosen", {}, QStringLiteral("custom"), nullptr},
        {"a new console's choice", {}, LoudnessPresetSelection().id(), nullptr},
        {"another preset of the same target chosen", {}, QStringLiteral("soundcloud"), "soundcloud"},
        {"target -13.5", [](Studio& s) { s.setLoudnessTarget(-13.5); }, chosen, nullptr},
        {"target back at -14", [](Studio& s) { s.setLoudnessTarget(-14); }, chosen, "spotify"},
        {"ceiling changed", [](Studio& s) { s.setPeakCeiling(-2); }, chosen, nullptr},
        {"limiting on", [](Studio& s) { s.setLimitPeaks(true); }, chosen, "spotify"},
        {"DC removal off", [](Studio& s) { s.setRemoveDC(false); }, chosen, "spotify"},
        {"protection off", [](Studio& s) { s.setProtectLoudnessTruePeak(false); }, chosen, "spotify"},
        {"Peak mode", [](Studio& s) { s.setLoudnessMode("Peak"); }, chosen, nullptr},
        {"RMS mode", [](Studio& s) { s.setLoudnessMode("RMS"); }, chosen, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        spotify.load(studio);
        if (row.change) row.change(studio);
        const LoudnessDeliveryPreset* active = LoudnessConsole::preset(studio, row.choice);
        if (!row.active)
            EXPECT_EQ(active, nullptr);
        else
            ASSERT_TRUE(active && active->id == row.active);
    }
}

} // namespace
} // namespace tq
