// The audio laboratory on the offscreen platform over a real Studio: the report and its freshness,
// presets, the cancel of a long measurement, the target field in a German locale and its
// normalisation, one settings step per control, the noise section, the rack limit of the append
// buttons, and the review pictures.
#include "tests/restoration/views/RestorationViewFixture.hpp"

#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/loudness/views/DecimalField.hpp"
#include "main/rackwindows/views/NoiseProfilePlot.hpp"
#include "main/restoration/views/LaboratoryView.hpp"
#include "main/restoration/views/RepairGeometry.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace tq {
namespace {

using namespace restorationviewtest;

class Laboratory : public ViewFixture {
  protected:
    std::unique_ptr<LaboratoryView> view(bool compact, QSize size = {}) {
        auto v = std::make_unique<LaboratoryView>(*studio);
        setCompactTool(v.get(), compact);
        v->resize(size.isValid() ? size : (compact ? QSize(1080, 340) : QSize(760, 740)));
        v->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        EXPECT_EQ(v->compact(), compact);
        return v;
    }
    void type(DecimalField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QStringList metricTexts(QWidget* block) {
        QStringList out;
        for (QLabel* l : block->findChildren<QLabel*>())
            out << l->text();
        return out;
    }
};

TEST_F(Laboratory, AnalyseShowsTheFiguresAndASelectionChangeHidesThemOnlyWhenCompact) {
    openFile(material(2, 48000, 3));
    studio->setSelection(TimeRange{0.5, 2.0});
    auto expanded = view(false);
    auto compact = view(true);
    EXPECT_EQ(expanded->scopeLabel()->text(), "Selected region · 00:01.500");
    click(compact->analyseButton());
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->report(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(studio->report());
    const AudioReport& report = *studio->report();
    for (LaboratoryView* v : {expanded.get(), compact.get()}) {
        ASSERT_TRUE(v->reportBlock());
        const QStringList texts = metricTexts(v->reportBlock());
        EXPECT_TRUE(texts.contains(QString::asprintf("%.2f dBFS", report.peak)));
        EXPECT_TRUE(texts.contains(QString::asprintf("%.2f dBFS", report.rms)));
        EXPECT_TRUE(texts.contains(correlationText(report.correlation)));
        EXPECT_TRUE(texts.contains("take.wav · selection"));
        EXPECT_FALSE(v->hintLabel()->isVisibleTo(v));
    }
    studio->setSelection(TimeRange{0.5, 2.5});
    QCoreApplication::processEvents();
    EXPECT_TRUE(expanded->reportBlock());
    EXPECT_FALSE(compact->reportBlock());
    EXPECT_TRUE(compact->hintLabel()->isVisibleTo(compact.get()));
    EXPECT_EQ(compact->hintLabel()->text(), "Measure the current region to inspect its levels.");
    studio->setSelection(TimeRange{0.5, 2.0});
    QCoreApplication::processEvents();
    EXPECT_TRUE(compact->reportBlock());
    studio->setSelectedChannel(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(compact->reportBlock());
    EXPECT_TRUE(expanded->reportBlock());
}

TEST_F(Laboratory, PresetsSetModeAndTargetAndLeaveTheAudio) {
    open(material(2, 48000, 1));
    auto v = view(false);
    const auto before = studio->active().clip.channels[0];
    studio->setLoudnessMode("Peak");
    const QList<QAction*> items = v->presetsButton()->menu()->actions();
    QStringList titles;
    for (QAction* a : items)
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Broadcast · −23 LUFS", "Speech · −16 LUFS", "Music · −14 LUFS", "Peak · −1 dBFS"}));
    items[1]->trigger();
    EXPECT_EQ(studio->loudnessMode(), "LUFS");
    EXPECT_EQ(studio->loudnessTarget(), -16);
    items[3]->trigger();
    EXPECT_EQ(studio->loudnessMode(), "Peak");
    EXPECT_EQ(studio->loudnessTarget(), -1);
    EXPECT_EQ(studio->active().clip.channels[0], before);
    EXPECT_FALSE(studio->busy());
}

TEST_F(Laboratory, CancelDuringALongMeasurementAndCancelWithoutAJob) {
    open(material(2, 48000, 240));
    auto v = view(true);
    EXPECT_FALSE(v->cancelButton()->isVisibleTo(v.get()));
    // Without a token Cancel still says it is cancelling.
    studio->setStatus("quiet");
    LaboratoryView::cancelLoudness(*studio);
    EXPECT_EQ(studio->status(), "Cancelling loudness processing…");
    click(v->analyseButton());
    ASSERT_TRUE(studio->loudnessCancellation());
    EXPECT_TRUE(v->cancelButton()->isVisibleTo(v.get()));
    EXPECT_FALSE(v->analyseButton()->isEnabled());
    click(v->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->status(), "Loudness measurement cancelled; audio unchanged.");
    EXPECT_FALSE(v->cancelButton()->isVisibleTo(v.get()));
    EXPECT_FALSE(studio->report());
}

TEST_F(Laboratory, TargetFieldReadsTheLocaleAndKeepsTheTargetInRange) {
    open(material(2, 48000, 1));
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto v = view(false);
    type(v->targetField(), "-12,5");
    EXPECT_EQ(studio->loudnessTarget(), -12.5);
    EXPECT_EQ(v->targetField()->text(), "-12,5");
    type(v->targetField(), "abc");
    EXPECT_EQ(studio->loudnessTarget(), -12.5);
    type(v->targetField(), "5");
    EXPECT_EQ(studio->loudnessTarget(), 0);
    type(v->targetField(), "-80");
    EXPECT_EQ(studio->loudnessTarget(), -60);
    studio->setLoudnessTarget(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(studio->loudnessTarget(), -16);
    QLocale::setDefault(saved);
    // The compact layout keeps a target set elsewhere until its slider moves.
    v.reset();
    auto c = view(true);
    studio->setLoudnessTarget(-50);
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->loudnessTarget(), -50);
}

TEST_F(Laboratory, EachControlIsOneLabelledSettingsStep) {
    open(material(2, 48000, 1));
    auto v = view(false, QSize(760, 1300));
    studio->setLoudnessMode("LUFS");
    const struct {
        const char* label;
        std::function<void()> act;
    } rows[] = {
        {"Normalisation mode", [&] {
             v->modeBox()->setFocus();
             QTest::keyClick(v->modeBox(), Qt::Key_Down);
         }},
        {"Loudness target", [&] { type(v->targetField(), "-18"); }},
        {"Peak ceiling", [&] { click(v->ceilingSlider(), QPoint(5, v->ceilingSlider()->height() / 2)); }},
        {"Peak limiting", [&] { click(v->limitingToggle()); }},
        {"DC removal", [&] { click(v->dcToggle()); }},
        {"Noise reduction", [&] { click(v->reductionSlider(), QPoint(5, v->reductionSlider()->height() / 2)); }},
        {"Noise sensitivity", [&] { click(v->strengthSlider(), QPoint(5, v->strengthSlider()->height() / 2)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const size_t steps = studio->active().history.size();
        QTest::qWait(600);
        row.act();
        EXPECT_EQ(studio->active().history.size(), steps + 1);
        EXPECT_EQ(lastStep(), row.label);
    }
}

TEST_F(Laboratory, NoiseSectionNeedsAPrintAndTheRackLimitsTheAppendButtons) {
    auto v = view(false, QSize(760, 1300));
    // No document: the rack still takes the effects.
    EXPECT_TRUE(v->dehumButton()->isEnabled());
    EXPECT_TRUE(v->gateButton()->isEnabled());
    click(v->gateButton());
    ASSERT_EQ(studio->rack().size(), 1u);
    EXPECT_EQ(studio->rack().back().kind, EffectKind::gate);
    studio->setRack({});
    open(material(2, 44100, 2));
    EXPECT_EQ(v->printLabel()->text(), "No noise print");
    EXPECT_FALSE(v->reduceButton()->isEnabled());
    EXPECT_FALSE(v->learnButton()->isEnabled());
    studio->setSelection(TimeRange{0.2, 0.7});
    EXPECT_TRUE(v->learnButton()->isEnabled());
    click(v->learnButton());
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->noiseProfile(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(v->printLabel()->text(), "Noise print ready · 44100 Hz");
    EXPECT_TRUE(v->reduceButton()->isEnabled());
    EXPECT_EQ(v->noisePlot()->profile(), studio->noiseProfile());

    std::vector<RackEffect> rack;
    for (int i = 0; i < 11; ++i)
        rack.push_back(RackEffect(EffectKind::lowpass));
    studio->setRack(rack);
    QCoreApplication::processEvents();
    EXPECT_TRUE(v->dehumButton()->isEnabled());
    click(v->dehumButton());
    ASSERT_EQ(studio->rack().size(), 12u);
    EXPECT_EQ(studio->rack().back().kind, EffectKind::dehum);
    EXPECT_TRUE(studio->rack().back().enabled);
    EXPECT_TRUE(studio->rack().back().values.empty());
    EXPECT_FALSE(v->dehumButton()->isEnabled());
    EXPECT_FALSE(v->gateButton()->isEnabled());
    EXPECT_FALSE(LaboratoryView::appendEffect(*studio, EffectKind::gate));
    EXPECT_EQ(studio->rack().size(), 12u);
    // Busy: the append refuses even when called directly.
    rack.erase(rack.begin() + 3, rack.end());
    studio->setRack(rack);
    studio->setBusy(true);
    EXPECT_FALSE(LaboratoryView::appendEffect(*studio, EffectKind::gate));
    studio->setBusy(false);
    EXPECT_TRUE(LaboratoryView::appendEffect(*studio, EffectKind::gate));
    EXPECT_EQ(studio->rack().back().kind, EffectKind::gate);
}

TEST_F(Laboratory, TextsFitAndReviewPictures) {
    open(material(2, 48000, 3));
    studio->setSelection(TimeRange{0.2, 0.9});
    studio->learnNoise();
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->noiseProfile(); }));
    studio->setSelection(std::nullopt);
    studio->setNoiseStrength(1.8);
    studio->measureAudio();
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->report(); }));
    for (bool compact : {false, true}) {
        auto v = view(compact, compact ? QSize(1080, 340) : QSize(700, 640));
        settle(50);
        EXPECT_EQ(clippedLabels(v.get()), QStringList()) << (compact ? "compact" : "expanded");
        if (!compact) v->resize(760, 1240);
        settle(50);
        review(*v, compact ? "laboratory-compact" : "laboratory-expanded");
    }
}

} // namespace
} // namespace tq

namespace tq {
namespace {

// The momentary plot keeps its values inside the canvas, sparse or an hour long.
TEST(MomentaryPlotPixels, LevelsLandOnTheirRowsWithinTheCanvas) {
    const auto draw = [](std::vector<double> values) {
        MomentaryPlot plot(std::move(values));
        QImage image(200, 65, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        plot.paintPlot(painter, 200, 65);
        return image;
    };
    const auto accentRows = [](const QImage& image, int x) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == accent().rgb()) rows.push_back(y);
        return rows;
    };
    // Empty: only the background.
    const QImage empty = draw({});
    for (int y = 0; y < 65; ++y)
        EXPECT_EQ(empty.pixel(100, y), canvasColor().rgb());
    // An hour at −30 LUFS: a line around row 32.5 in every column, nothing far from it.
    const QImage hour = draw(std::vector<double>(36000, -30.0));
    for (int x : {0, 57, 199}) {
        const std::vector<int> rows = accentRows(hour, x);
        ASSERT_FALSE(rows.empty()) << x;
        EXPECT_GE(rows.front(), 31);
        EXPECT_LE(rows.back(), 33);
    }
    // Louder than 0 and quieter than −60 stay on the edges.
    std::vector<double> extremes(36000, 6.0);
    std::fill(extremes.begin() + 18000, extremes.end(), -90.0);
    const QImage edges = draw(extremes);
    EXPECT_EQ(accentRows(edges, 20).front(), 0);
    EXPECT_EQ(accentRows(edges, 180).back(), 64);
}

} // namespace
} // namespace tq
