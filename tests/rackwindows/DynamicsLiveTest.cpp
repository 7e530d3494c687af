// On the JACK server of the test run: the dynamics panel's level history reads the live rack's
// compressor: IN near the tone's peak (as sox measures it) and GR above 0 within a second; the
// idle reading once the rack is bypassed; Freeze holds the plot.
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstring>

using namespace tq;

namespace {

template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(5);
    }
    return true;
}

class DynamicsLive : public StudioFixture {
  protected:
    void TearDown() override {
        if (studio) studio->stop();
        StudioFixture::TearDown();
    }
};

} // namespace

TEST_F(DynamicsLive, TheHistoryReadsTheLiveCompressor) {
    // A 440 Hz tone from sox, read back as raw floats; sox's own stats give its peak.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString raw = scratch.filePath(QStringLiteral("tone.f32"));
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-e"),
                                      QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"),
                                      QStringLiteral("-t"), QStringLiteral("raw"), raw, QStringLiteral("synth"),
                                      QStringLiteral("8"), QStringLiteral("sine"), QStringLiteral("440"),
                                      QStringLiteral("vol"), QStringLiteral("0.5")});
    ASSERT_TRUE(sox.waitForFinished(30000));
    ASSERT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
    QProcess stats;
    stats.start(QStringLiteral("sox"), {QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                                        QStringLiteral("1"), QStringLiteral("-e"), QStringLiteral("floating-point"),
                                        QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-t"),
                                        QStringLiteral("raw"), raw, QStringLiteral("-n"), QStringLiteral("stats")});
    ASSERT_TRUE(stats.waitForFinished(30000));
    double peak = 0;
    bool found = false;
    for (const QString& line : QString::fromUtf8(stats.readAllStandardError()).split('\n'))
        if (line.startsWith(QStringLiteral("Pk lev dB"))) peak = line.split(' ', Qt::SkipEmptyParts).last().toDouble(&found);
    ASSERT_TRUE(found);
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Samples tone(size_t(bytes.size()) / sizeof(float));
    std::memcpy(tone.data(), bytes.data(), tone.size() * sizeof(float));
    open(AudioClip::fromSamples({tone, tone}, 48000));

    RackEffect compressor(EffectKind::compressor, {{"threshold", -24}, {"ratio", 4}});
    studio->setRack({compressor});
    DynamicsControls panel(*studio, compressor.id, false);
    panel.resize(420, 800);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            const DynamicsReading newest = DynamicsHistory::newest(panel.displayState().readings());
            return newest.reduction > 0 && std::abs(newest.input - peak) < 1.0;
        },
        1.5))
        << "IN " << DynamicsHistory::newest(panel.displayState().readings()).input << " against " << peak;
    EXPECT_GT(dynamicsReading(*studio, compressor.id).reduction, 0);

    // Freeze holds the plot while the rack keeps playing.
    panel.activity()->freezeButton()->click();
    const size_t held = panel.displayState().readings().size();
    QTest::qWait(350);
    EXPECT_EQ(panel.displayState().readings().size(), held);
    panel.activity()->freezeButton()->click();

    // Bypassing the rack gives the idle reading.
    studio->setRackBypassed(true);
    EXPECT_EQ(dynamicsReading(*studio, compressor.id), DynamicsReading::idle());
    ASSERT_TRUE(waitUntil([&] { return DynamicsHistory::newest(panel.displayState().readings()) == DynamicsReading::idle(); }, 2));
}
