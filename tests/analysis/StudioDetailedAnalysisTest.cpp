// Studio's detailed analysis job and CSV export on a real Studio, with scripted save panels.
#include "studio/rack/StudioRackTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <QSignalSpy>

#include <sys/stat.h>

using racktest::waitUntil;
using tq::AudioClip;
namespace ts = tq::testsupport;

namespace {

class StudioDetailedAnalysis : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        scope = std::make_unique<tq::DialogsScope>(dialogs);
    }
    void TearDown() override {
        scope.reset();
        StudioFixture::TearDown();
    }
    void measure() {
        studio->inspectDetailed();
        ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    }

    tq::ScriptedDialogs dialogs;
    std::unique_ptr<tq::DialogsScope> scope;
};

} // namespace

TEST_F(StudioDetailedAnalysis, MeasuresTheWholeFileInTheBackground) {
    open(racktest::tones(1.0), "take.wav");
    QSignalSpy published(studio.get(), &tq::Studio::detailedReportChanged);
    studio->inspectDetailed();
    EXPECT_TRUE(studio->busy());
    EXPECT_EQ(studio->status(), "Measuring channel statistics and frequency spectrum\u2026");
    // A second request while the first runs starts nothing.
    studio->inspectDetailed();
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 1);
    ASSERT_TRUE(studio->detailedReport());
    const tq::DetailedAnalysis& report = *studio->detailedReport();
    EXPECT_EQ(report.name, "take.wav");
    EXPECT_EQ(report.channels.size(), 2u);
    EXPECT_EQ(report.frames, 48000);
    EXPECT_EQ(report.offset, 0);
    EXPECT_TRUE(report.stereo);
    EXPECT_EQ(studio->status(), "Detailed analysis complete. Results are a snapshot of the measured region.");
}

TEST_F(StudioDetailedAnalysis, MeasuresTheSelectedChannelAndRegion) {
    open(racktest::tones(1.0), "take.wav");
    studio->setSelectedChannel(1);
    studio->setSelection(tq::TimeRange{0.25, 0.75});
    measure();
    const tq::DetailedAnalysis& report = *studio->detailedReport();
    EXPECT_EQ(report.name, "take.wav \u00B7 Right");
    ASSERT_EQ(report.channels.size(), 1u);
    EXPECT_EQ(report.offset, 0.25);
    EXPECT_EQ(report.frames, 24000);
    EXPECT_TRUE(report.phase.empty());
    EXPECT_FALSE(report.stereo);
    // The second channel's own level, not the first's.
    const tq::DetailedAnalysis direct = tq::DetailedAnalysis::measure(
        AudioClip({studio->active().clip.channels[1]}, 48000).trim({0.25, 0.75}), "", 0.25);
    EXPECT_EQ(report.channels[0].rms, direct.channels[0].rms);
    EXPECT_GE(report.channels[0].peakTime, 0.25);
    EXPECT_EQ(report.csv().find("Mid RMS"), std::string::npos);
}

TEST_F(StudioDetailedAnalysis, ChoosingOrClosingClearsTheReport) {
    open(racktest::tones(0.5), "a.wav");
    open(racktest::tones(0.5), "b.wav");
    measure();
    ASSERT_TRUE(studio->detailedReport());
    // Edits leave it alone.
    studio->commit("Gain", racktest::tones(0.3));
    EXPECT_TRUE(studio->detailedReport());
    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_FALSE(studio->detailedReport());

    studio->closeTab(studio->sessions()[1].id, false);
    measure();
    ASSERT_TRUE(studio->detailedReport());
    studio->closeTab(studio->sessions()[0].id, false);
    EXPECT_FALSE(studio->detailedReport());

    // Nothing to measure without a document.
    studio->inspectDetailed();
    EXPECT_FALSE(studio->busy());
}

TEST_F(StudioDetailedAnalysis, ExportWritesTheSnapshotThroughTheSavePanel) {
    ts::ScratchFolder scratch;
    open(racktest::tones(0.5), "take.wav");

    // Nothing to export yet: no panel.
    studio->exportAnalysis();
    EXPECT_TRUE(dialogs.panels.empty());

    measure();
    const std::string snapshot = studio->detailedReport()->csv();
    // The audio changes after the measurement; the snapshot is what is written.
    studio->commit("Gain", racktest::tones(0.2));

    dialogs.saveAnswers.push_back(std::nullopt);
    studio->exportAnalysis();
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].suggestedName, "Lorvane Brindlewick-analysis.csv");
    EXPECT_EQ(dialogs.panels[0].nameFilters, QStringList{"CSV files (*.csv)"});
    EXPECT_TRUE(scratch.entries().empty());

    const QString target = QString::fromStdString(scratch.file("report.csv"));
    dialogs.saveAnswers.push_back(target);
    studio->exportAnalysis();
    EXPECT_EQ(ts::readFile(target.toStdString()), snapshot);
    EXPECT_EQ(studio->status(), "Analysis report exported.");

    // A folder that cannot be written: the error in the status, no file, the report kept. Under
    // root a folder's mode binds nothing, so /proc stands in.
    std::string locked = scratch.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    if (access(locked.c_str(), W_OK) == 0) locked = "/proc";
    dialogs.saveAnswers.push_back(QString::fromStdString(locked + "/report.csv"));
    studio->exportAnalysis();
    EXPECT_TRUE(studio->status().startsWith("Could not write")) << studio->status().toStdString();
    EXPECT_FALSE(std::filesystem::exists(locked + "/report.csv"));
    if (locked != "/proc") {
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    EXPECT_TRUE(studio->detailedReport());
}
