#include "main/loudness/LoudnessProjectionGain.hpp"

#include <gtest/gtest.h>

using namespace tq;

TEST(LoudnessProjectionGain, ProjectsGainOnlyNormalisationAndAbstainsOtherwise) {
    AudioReport measured;
    measured.integrated = -20;
    measured.peak = -3;
    measured.rms = -25;
    AudioReport silent = measured;
    silent.integrated.reset();
    AudioReport quiet = measured;
    quiet.rms = -140;
    AudioReport withTruePeak = measured;
    withTruePeak.truePeak = -2.5;
    const struct {
        std::optional<AudioReport> report;
        const char* mode;
        double target;
        bool limiting, removeDC, protect;
        std::optional<double> expected;
    } cases[] = {
        {measured, "LUFS", -14, false, false, false, 2.0}, // min(6, -1 - -3)
        {measured, "LUFS", -22, false, false, false, -2.0},
        {measured, "Peak", -1, false, false, false, 2.0}, // no ceiling step in Peak mode
        {measured, "RMS", -24, false, false, false, 1.0},
        {measured, "LUFS", -14, true, false, false, std::nullopt},
        {measured, "LUFS", -14, false, true, false, std::nullopt},
        {std::nullopt, "LUFS", -14, false, false, false, std::nullopt},
        {silent, "LUFS", -14, false, false, false, std::nullopt},
        {quiet, "RMS", -14, false, false, false, std::nullopt},
        {measured, "LUFS", -14, false, false, true, std::nullopt}, // protection needs a true peak
        {withTruePeak, "LUFS", -14, false, false, true, 1.4},      // -1 - 0.1 - -2.5
    };
    for (const auto& c : cases) {
        const auto gain =
            LoudnessProjection::gain(c.report, c.mode, c.target, -1, c.limiting, c.removeDC, c.protect);
        ASSERT_EQ(gain.has_value(), c.expected.has_value()) << c.mode << " " << c.target;
        if (gain) {
            EXPECT_NEAR(*gain, *c.expected, 1e-12) << c.mode << " " << c.target;
        }
    }
    AudioReport faint;
    faint.peak = -130;
    EXPECT_EQ(LoudnessProjection::gain(faint, "Peak", 0, -1, false, false, false), 120.0);
}
