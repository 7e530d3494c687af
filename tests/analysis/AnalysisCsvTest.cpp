// The detailed analysis CSV: read back by Python's csv module with every double cell in Python's
// own shortest form, the line counts, the quoting of the name, line ends, and independence of the
// C locale.
#include "main/analysis/DetailedAnalysis.hpp"
#include "support/TestSignals.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

using tq::AudioClip;
using tq::DetailedAnalysis;
using tq::Samples;
namespace ts = tq::testsupport;

namespace {

DetailedAnalysis report(size_t channels, const std::string& name = "take.wav") {
    std::vector<Samples> samples;
    for (size_t c = 0; c < channels; ++c)
        samples.push_back(tq::test::sine(440 * double(c + 1), 48000, 40000, 0.5 / double(c + 1)));
    return DetailedAnalysis::measure(AudioClip::fromSamples(std::move(samples), 48000), name, 0.5);
}

// Reads the file with Python's csv module and checks every cell: the name whole, each double the
// text repr() gives its value, each whole number plain. Prints the row count.
const char* const readBack = R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))
assert rows[0] == ['File', sys.argv[2]], rows[0]
for row in rows[1:]:
    for cell in row:
        try:
            number = int(cell)
            assert str(number) == cell, cell
            continue
        except ValueError:
            pass
        try:
            value = float(cell)
        except ValueError:
            continue
        assert repr(value) == cell, (cell, repr(value))
print(len(rows))
)";

std::string csvFile(const ts::ScratchFolder& scratch, const DetailedAnalysis& report) {
    const std::string file = scratch.file("analysis.csv");
    ts::writeFile(file, report.csv());
    return file;
}

} // namespace

TEST(AnalysisCsv, PythonReadsEveryCellBack) {
    ts::ScratchFolder scratch;
    struct Case {
        size_t channels;
        std::string name;
        int lines;
    };
    for (const Case& c :
         {Case{1, "voice.wav", 2060}, Case{2, "say \"hi\", twice.wav", 2067}, Case{3, "three.wav", 2066}}) {
        SCOPED_TRACE(c.name);
        const DetailedAnalysis analysis = report(c.channels, c.name);
        const std::string text = analysis.csv();
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_NE(text.back(), '\n');
        const ts::ProcessResult run =
            ts::runProcess({"/usr/bin/python3", "-c", readBack, csvFile(scratch, analysis), c.name});
        ASSERT_EQ(run.exitCode, 0) << run.error;
        EXPECT_EQ(std::stoi(run.output), c.lines);
    }
}

TEST(AnalysisCsv, LinesInOrder) {
    const std::string text = report(2).csv();
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 2067u);
    EXPECT_EQ(lines[0], "File,\"take.wav\"");
    EXPECT_EQ(lines[1], "Sample rate,48000.0");
    EXPECT_EQ(lines[2], "Frames,40000");
    EXPECT_EQ(lines[3], "Selection start seconds,0.5");
    EXPECT_EQ(lines[4].rfind("Integrated LUFS,-", 0), 0u);
    EXPECT_EQ(lines[5].rfind("Channel,Peak dBFS,RMS dBFS,", 0), 0u);
    EXPECT_EQ(lines[6].rfind("1,-6.02", 0), 0u);
    EXPECT_EQ(lines[7].rfind("2,-12.04", 0), 0u);
    EXPECT_EQ(lines[8], "Frequency Hz,Channel 1 spectrum dBFS,Channel 2 spectrum dBFS");
    EXPECT_EQ(lines[9].rfind("0.0,", 0), 0u);
    EXPECT_EQ(lines[10].rfind("11.71875,", 0), 0u);
    EXPECT_EQ(lines[2058].rfind("Channel,Positive peak,", 0), 0u);
    EXPECT_EQ(lines[2059].rfind("1,", 0), 0u);
    EXPECT_EQ(
        lines[2060].rfind("Channel 1 energy percent (20-80 / 80-250 / 250-2k / 2k-6k / 6k-Nyquist),", 0), 0u);
    EXPECT_EQ(lines[2061].rfind("2,", 0), 0u);
    EXPECT_EQ(lines[2062].rfind("Channel 2 energy percent", 0), 0u);
    EXPECT_EQ(lines[2063].rfind("Mid RMS dBFS,", 0), 0u);
    EXPECT_EQ(lines[2064].rfind("Side RMS dBFS,", 0), 0u);
    EXPECT_EQ(lines[2065].rfind("Side energy percent,", 0), 0u);
    EXPECT_EQ(lines[2066].rfind("L-R RMS balance dB,", 0), 0u);
}

TEST(AnalysisCsv, WithoutLoudnessOrChannels) {
    const std::string three = report(3).csv();
    EXPECT_NE(three.find("\nIntegrated LUFS,unavailable\n"), std::string::npos);

    DetailedAnalysis empty;
    empty.name = "nothing";
    empty.rate = 48000;
    empty.binHz = 48000.0 / 4096;
    const std::string text = empty.csv();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, 6 + 1 + 2049 + 1);
    EXPECT_NE(text.find("\nFrequency Hz\n0.0\n11.71875\n"), std::string::npos);
    EXPECT_TRUE(
        text.ends_with("\nChannel,Positive peak,Negative peak,Headroom dB,Clipped percent,Quiet block "
                       "seconds,Longest quiet run seconds,Block RMS P95-P10 dB,Spectral bandwidth "
                       "Hz,Rolloff 95 Hz,Flatness,Entropy"));
}

// The same bytes with a German numeric locale in force (made in the scratch folder).
TEST(AnalysisCsv, IndependentOfTheLocale) {
    const DetailedAnalysis analysis = report(2);
    const std::string plain = analysis.csv();
    ts::ScratchFolder scratch;
    ASSERT_EQ(ts::runQuietly({"localedef", "-i", "de_DE", "-f", "UTF-8", scratch.file("de_DE.UTF-8")}), 0);
    ASSERT_EQ(setenv("LOCPATH", scratch.path().c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    const std::string german = analysis.csv();
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    EXPECT_STREQ(check, "0,5");
    EXPECT_EQ(german, plain);
}
