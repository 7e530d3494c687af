// One QA suite run by the real program: the CMake table names it and its count (TQ_QA_SUITE,
// TQ_QA_COUNT), so that each suite is one ctest test and runs once. The whole output is read: one
// CHECK PASS line per check, none failing, the closing line with the count, and the names that
// carry numbers equal to those python3 builds from the same values.
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ts = tq::testsupport;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string hex(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

// The preset suite's table as python reads it, and its count: 7 per parameter plus the factory
// presets of every built-in kind.
std::int64_t writePresetTable(const std::string& file) {
    std::string table;
    std::int64_t count = 0;
    for (tq::EffectKind kind : tq::EffectKind::allCases()) {
        if (kind.isPlugin()) continue;
        const std::string name(kind.rawValue());
        for (const tq::EffectParameter& parameter : kind.parameters()) {
            table += "P\t" + name + "\t" + parameter.id + "\t" + hex(parameter.range.lower) + "\t" +
                     hex(parameter.range.upper) + "\n";
            count += 7;
        }
        for (const tq::EffectStartingPoint& point : kind.startingPoints()) {
            table += "S\t" + name + "\t" + point.name + "\n";
            count += 1;
        }
    }
    ts::writeFile(file, table);
    return count;
}

std::vector<std::string> pythonNames(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/usr/bin/python3",
                                        ts::sourceDir() + "/tests/diagnostics/qa/qa_names.py"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ts::ProcessResult result = ts::runProcess(command);
    EXPECT_EQ(result.exitCode, 0) << result.error;
    return lines(result.output);
}

TEST(QASuiteRun, OneLinePerCheckAndTheCount) {
    const char* suite = std::getenv("TQ_QA_SUITE");
    const char* countText = std::getenv("TQ_QA_COUNT");
    ASSERT_TRUE(suite && countText) << "run through the CMake table";
    const std::string name = suite;
    ts::ScratchFolder scratch("tq-qa-run.");

    std::int64_t count = 0;
    std::vector<std::string> numbered;
    if (std::string(countText) == "presets") {
        count = writePresetTable(scratch.file("presets.tsv"));
        numbered = pythonNames({"preset", scratch.file("presets.tsv")});
    } else {
        count = std::stoll(countText);
    }
    if (name == "grid-edges") numbered = pythonNames({"grid"});
    if (name == "music-invalid") numbered = pythonNames({"music"});
    if (name == "audio-output-routing") numbered = pythonNames({"routing"});

    const ts::ProcessResult result = ts::runProcess({ts::binDir() + "/Marrowdeck", "--qa-case", name});
    ASSERT_EQ(result.exitCode, 0) << result.output << result.error;
    const std::vector<std::string> output = lines(result.output);
    std::vector<std::string> passed;
    for (const std::string& line : output) {
        EXPECT_NE(line.rfind("CHECK FAIL", 0), 0u) << line;
        if (line.rfind("CHECK PASS ", 0) == 0) passed.push_back(line.substr(11));
    }
    EXPECT_EQ(std::int64_t(passed.size()), count);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), "QA_SUITE " + name + " PASS " + std::to_string(count));

    if (name == "audio-output-routing") {
        std::vector<std::string> rates;
        for (const std::string& check : passed)
            if (check.rfind("unusable-output-rate-", 0) == 0) rates.push_back(check);
        EXPECT_EQ(rates, numbered);
    } else if (!numbered.empty()) {
        EXPECT_EQ(passed, numbered);
    }
}

} // namespace
