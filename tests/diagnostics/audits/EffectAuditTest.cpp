// The effect audits in-process: a kind's pass collects failed checks and goes on, the summary counts
// them and the error lists them; the automation schedule, the endpoints and the base effects on
// their edge cases; and the control audit against the real parameter controls, offscreen.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/diagnostics/AuditRoutines.hpp"
#include "main/diagnostics/EffectParameterAudit.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using tq::EffectKind;
using tq::EffectParameter;

EffectParameter ignoredRow(const char* id) {
    EffectParameter row;
    row.id = id;
    row.title = id;
    row.range = {0, 1};
    row.initial = 0.5;
    return row;
}

// Stereo width's own table with rows the renderer knows nothing of: each such row fails its
// "control changes audio" check, in table order, and every later check still runs.
TEST(EffectAudit, FailedChecksAreCollectedCountedAndThrownTogether) {
    const tq::AudioClip signal = tq::auditSignal(48000, 0.2, 2);
    const std::vector<std::vector<const char*>> cases = {{"ignored"}, {"ignoredA", "ignoredB"}};
    for (const auto& ignored : cases) {
        std::vector<EffectParameter> table = EffectKind(EffectKind::width).parameters();
        std::vector<std::string> labels;
        for (const char* id : ignored) {
            table.push_back(ignoredRow(id));
            labels.push_back(std::string("width ") + id + ": control changes audio when active");
        }
        tq::EffectAudit audit;
        testing::internal::CaptureStdout();
        audit.auditKind(signal, EffectKind::width, table);
        const std::string output = testing::internal::GetCapturedStdout();

        std::string expected;
        for (const std::string& label : labels)
            expected += "AUDIT FAIL: " + label + "\n";
        expected += "AUDIT checked: Stereo width · " + std::to_string(table.size()) + " parameters\n";
        EXPECT_EQ(output, expected);
        EXPECT_EQ(audit.failures, labels);
        EXPECT_EQ(audit.checks, int(4 * table.size() + 36 + 1)) << "a failure stopped the pass";
        EXPECT_EQ(audit.parameters, int(table.size()));

        testing::internal::CaptureStdout();
        std::string message;
        try {
            audit.finish();
        } catch (const tq::PluginError& error) {
            message = error.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "AUDIT: " + std::to_string(table.size()) + " parameters, " + std::to_string(audit.checks) +
                      " checks, " + std::to_string(labels.size()) + " failures\n");
        std::string joined;
        for (const std::string& label : labels)
            joined += (joined.empty() ? "" : "\n") + label;
        EXPECT_EQ(message, joined);
    }
}

TEST(EffectAudit, AutomationScheduleOverTheAuditSignal) {
    const std::int64_t frames = tq::auditSignal(48000, 2.1, 2).frames();
    ASSERT_EQ(frames, 100800);
    for (int block : {127, 1024}) {
        SCOPED_TRACE(block);
        const auto blocks = tq::automationBlocks(frames, block);
        std::set<std::int64_t> segments, bypassed, starts;
        std::int64_t next = 0;
        for (const auto& each : blocks) {
            EXPECT_EQ(each.start, next) << "blocks are consecutive";
            EXPECT_LE(each.count, block);
            EXPECT_EQ(each.start / 4096, each.segment);
            EXPECT_EQ((each.start + each.count - 1) / 4096, each.segment)
                << "a block crosses a segment's end";
            segments.insert(each.segment);
            if (each.bypassed) bypassed.insert(each.segment);
            starts.insert(each.start);
            next = each.start + each.count;
        }
        EXPECT_EQ(next, frames);
        EXPECT_EQ(segments.size(), 25u);
        EXPECT_EQ(bypassed, (std::set<std::int64_t>{6, 13, 20}));
        for (std::int64_t boundary = 0; boundary < frames; boundary += 4096)
            EXPECT_TRUE(starts.count(boundary)) << "no block starts at " << boundary;
    }
    // Position i of the table in segment s: lower + ((i + s) mod 7) / 6 of the range.
    const auto& table = EffectKind(EffectKind::compressor).parameters();
    const tq::RackEffect scheduled = tq::automationEffect(tq::RackEffect(EffectKind::compressor), table, 9);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& range = table[i].range;
        EXPECT_DOUBLE_EQ(scheduled.values.at(table[i].id),
                         range.lower + double((i + 9) % 7) / 6 * (range.upper - range.lower));
    }
}

TEST(EffectAudit, EndpointsAndBaseEffects) {
    const tq::RackEffect base = tq::auditBaseEffect(EffectKind::parametric);
    EXPECT_EQ(base.values.at("bands"), 20);
    EXPECT_EQ(base.values.at("b0g"), 6);
    EXPECT_EQ(base.values.at("b19g"), 0);
    const EffectKind parametric = EffectKind::parametric;
    struct Case {
        const char* id;
        bool high;
        std::vector<std::pair<const char*, double>> values;
    };
    const std::vector<Case> cases = {
        {"b7q", false, {{"b7g", 6}, {"b7f", 1000}, {"b7q", parametric.parameter("b7q")->range.lower}}},
        {"b7q", true, {{"b7g", 6}, {"b7f", 1000}, {"b7q", parametric.parameter("b7q")->range.upper}}},
        {"b7g", true, {{"b7g", 24}, {"b7f", 1000}}},
        {"b3t", true, {{"b3t", 5}, {"b3g", 6}}},
        {"b3t", false, {{"b3t", 0}}},
        {"bands", true, {{"bands", 20}, {"b0g", 6}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.id) + (each.high ? " high" : " low"));
        const tq::RackEffect endpoint = tq::auditEndpoint(base, *parametric.parameter(each.id), each.high);
        for (const auto& [key, value] : each.values)
            EXPECT_EQ(endpoint.values.at(key), value) << key;
    }
    // Bands keep their own frequencies unless one of theirs is audited.
    EXPECT_FALSE(tq::auditEndpoint(base, *parametric.parameter("bands"), true).values.count("b0f"));

    const tq::RackEffect gate = tq::auditBaseEffect(EffectKind::gate);
    EXPECT_EQ(gate.values, (tq::ParameterValues{{"release", 20}, {"threshold", -20}}));
    const tq::RackEffect multiband = tq::auditBaseEffect(EffectKind::multiband);
    for (const char* key : {"mb0threshold", "mb1threshold", "mb2threshold", "mb3threshold"})
        EXPECT_EQ(multiband.values.at(key), -36) << key;
    EXPECT_TRUE(tq::auditBaseEffect(EffectKind::delay).values.empty());
}

// The control audit's own hard checks are the test: it ends the process on a failure.
TEST(EffectAudit, ControlAuditDrivesTheRealControls) {
    testing::internal::CaptureStdout();
    tq::effectControlAudit();
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "PASS: 195 shared docked/detached controls, accumulated adjustments, stable identity, invalid entry, "
        "sub-Hz precision and preset round trips.\n");
}

// The value the control audit expects, by its own rule: the initial value for one that is not
// finite, the range's ends for values beyond them, and whole-number rows rounded halves away from
// zero.
TEST(EffectAudit, ControlAuditExpectsTheStoredValueByItsOwnRule) {
    EffectParameter level;
    level.id = "gain";
    level.range = {-12, 12};
    level.initial = 1.25;
    EffectParameter whole;
    whole.id = "harmonics";
    ASSERT_TRUE(whole.integral());
    ASSERT_FALSE(level.integral());
    whole.range = {-4, 4};
    whole.initial = 2;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const EffectParameter* row;
        double value;
        double expected;
    } cases[] = {
        {&level, nan, 1.25},    {&level, inf, 1.25}, {&level, -inf, 1.25},
        {&level, -30, -12},     {&level, 30, 12},    {&level, 3.5, 3.5},
        {&level, -0.37, -0.37}, {&whole, nan, 2},    {&whole, 2.5, 3},
        {&whole, -2.5, -3},     {&whole, 2.49, 2},   {&whole, -2.49, -2},
        {&whole, 0.5, 1},       {&whole, -0.5, -1},  {&whole, 0.49999999999999994, 0},
        {&whole, 9, 4},         {&whole, -9, -4},    {&whole, 2.89, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tq::controlAuditExpected(*c.row, c.value), c.expected) << c.row->id << " " << c.value;
}

} // namespace
