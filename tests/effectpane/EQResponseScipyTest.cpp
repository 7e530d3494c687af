// The graph's response points against scipy's sosfreqz, an independent evaluation of the same
// sections, for every filter type at 44.1, 48 and 96 kHz. scipy is installed for the system
// Python (/usr/bin/python3), not for whatever python3 comes first on PATH.
#include "main/effectpane/views/EQGeometry.hpp"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace tq;
using namespace tq::EQGeometry;

namespace {

constexpr const char* kScript = R"(
import sys
import numpy as np
from scipy.signal import sosfreqz
out = []
with open(sys.argv[1]) as f:
    lines = f.read().split('\n')
i = 0
while i < len(lines) and lines[i]:
    rate = float(lines[i]); i += 1
    sos = np.array([[float(v) for v in lines[i].split()]]).reshape(-1, 6); i += 1
    freqs = np.array([float(v) for v in lines[i].split()]); i += 1
    _, h = sosfreqz(sos, worN=freqs, fs=rate)
    out.append(' '.join(repr(float(v)) for v in 20 * np.log10(np.maximum(np.abs(h), 1e-300))))
print('\n'.join(out))
)";

TEST(EQResponse, MatchesScipyForEveryTypeAndRate) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString input = folder.filePath("cases.txt");
    const QRectF plot(14, 14, 572, 152);
    struct Case {
        std::vector<double> db;
    };
    std::vector<Case> cases;
    {
        std::ofstream file(input.toStdString());
        file.precision(17);
        for (double rate : {44100.0, 48000.0, 96000.0}) {
            const ResponseColumns columns = responseColumns(plot, rate);
            for (int type = 0; type <= 10; ++type) {
                const RackEffect band(
                    EffectKind::parametric,
                    {{"bands", 1}, {"b0f", 1500}, {"b0g", 7.5}, {"b0q", 2.5}, {"b0t", type}});
                const std::vector<Biquad> sections = Biquad::eqBandFilters(band, 0, rate);
                cases.push_back({responseDB(columns, sections)});
                file << rate << '\n';
                for (const Biquad& b : sections)
                    file << b.b0 << ' ' << b.b1 << ' ' << b.b2 << " 1 " << b.a1 << ' ' << b.a2 << ' ';
                file << '\n';
                for (double x : columns.x)
                    file << 20 * std::pow(1000.0, x / plot.width()) << ' ';
                file << '\n';
            }
        }
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kScript), input});
    ASSERT_TRUE(python.waitForFinished(60000)) << "python3 did not finish";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::istringstream lines(python.readAllStandardOutput().toStdString());
    size_t index = 0;
    for (std::string line; std::getline(lines, line) && index < cases.size(); ++index) {
        std::istringstream values(line);
        const std::vector<double>& ours = cases[index].db;
        size_t column = 0;
        for (double expected; values >> expected; ++column) {
            ASSERT_LT(column, ours.size());
            // Deep in a stop band both sides only say "very little"; compare where it matters.
            if (expected < -100) continue;
            ASSERT_NEAR(ours[column], expected, 0.01) << "case " << index << " column " << column;
        }
        EXPECT_EQ(column, ours.size()) << "case " << index;
    }
    EXPECT_EQ(index, cases.size());
}

} // namespace
