// The loudness console in the real dock over a real Studio with generated programmes: presets as
// settings steps, measuring against ffmpeg's ebur128, cancelling, stale readings, applying and
// undoing, the multichannel verdict, the sliders' write-back, compare and preview, the plot's
// pixels, the repaint discipline during playback on the JACK server, and the review pictures.
#include "tests/loudness/LoudnessTestSupport.hpp"
#include "tests/loudness/views/LoudnessViewFixture.hpp"

#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/loudness/LoudnessPresetSelection.hpp"
#include "main/loudness/views/DecimalField.hpp"
#include "main/loudness/views/LoudnessChangePlot.hpp"
#include "main/loudness/views/LoudnessConsole.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/studio/ProcessRecipe.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace tq {
namespace {

using loudnesstest::click;
using loudnesstest::review;
using loudnesstest::waitUntil;

// Takes the links the console opens instead of the system browser.
struct LinkCatcher : QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};

class LoudnessConsoleView : public loudnesstest::DockFixture {
  protected:
    LoudnessConsole* console() {
        WorkspaceTools::shared().setTab(QStringLiteral("Loudness"));
        QCoreApplication::processEvents();
        return dock->findChild<LoudnessConsole*>();
    }
    void type(DecimalField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void measure(LoudnessConsole* c) {
        click(c->measureButton());
        awaitIdle();
    }
    bool dashes(LoudnessConsole* c) {
        for (int i = 0; i < 3; ++i)
            if (c->reading(i)->text() != "\u2014") return false;
        return true;
    }
};

TEST_F(LoudnessConsoleView, APresetLoadsAsOneSettingsStepAndStaysActiveWhileItsSettingsMatch) {
    open(tqtest::programme(48000, 6, 0.3));
    studio->setLimitPeaks(true);
    studio->setProtectLoudnessTruePeak(false);
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->customButton()->selected());
    EXPECT_FALSE(c->sourceButton()->isVisibleTo(c));
    EXPECT_EQ(c->summaryLabel()->text(),
              "Custom settings · optional true-peak protection · apply commits with Undo.");

    PresetStripButton* spotify = c->presetButtons()[2];
    ASSERT_EQ(spotify->name(), "Spotify");
    const size_t steps = studio->active().history.size();
    click(spotify);
    EXPECT_EQ(studio->loudnessMode(), "LUFS");
    EXPECT_EQ(studio->loudnessTarget(), -14);
    EXPECT_EQ(studio->peakCeiling(), -1);
    EXPECT_FALSE(studio->limitPeaks());
    EXPECT_TRUE(studio->protectLoudnessTruePeak());
    ASSERT_EQ(studio->active().history.size(), steps + 1);
    EXPECT_TRUE(spotify->selected());
    EXPECT_FALSE(c->customButton()->selected());
    EXPECT_EQ(c->descriptionLabel()->text().toStdString(), LoudnessDeliveryPreset::find("spotify")->note);
    EXPECT_TRUE(c->sourceButton()->isVisibleTo(c));
    review(*dock, "loudness-console-preset");

    // The link goes to the preset's address, through the desktop's handler.
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    click(c->sourceButton());
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toString().toStdString(), LoudnessDeliveryPreset::find("spotify")->source);

    type(c->targetField(), "-13.5");
    EXPECT_EQ(studio->loudnessTarget(), -13.5);
    EXPECT_TRUE(c->customButton()->selected());
    EXPECT_FALSE(c->sourceButton()->isVisibleTo(c));
    EXPECT_TRUE(c->summaryLabel()->text().startsWith("Custom settings"));
    type(c->targetField(), "-14");
    EXPECT_TRUE(spotify->selected());

    // Limiting and DC removal keep it; Custom leaves every setting as it is.
    click(c->limitingToggle());
    click(c->dcToggle());
    EXPECT_TRUE(studio->limitPeaks());
    EXPECT_TRUE(spotify->selected());
    click(c->customButton());
    EXPECT_TRUE(c->customButton()->selected());
    EXPECT_EQ(studio->loudnessTarget(), -14);
    EXPECT_TRUE(studio->limitPeaks());

    // Peak mode disables the ceiling and limiting and never has a preset.
    click(spotify);
    click(c->modeControl(), c->modeControl()->segmentRect(2).center().toPoint());
    EXPECT_EQ(studio->loudnessMode(), "Peak");
    EXPECT_TRUE(c->customButton()->selected());
    EXPECT_FALSE(c->ceilingField()->isEnabled());
    EXPECT_FALSE(c->limitingToggle()->isEnabled());

    // Text that is no finite number changes nothing.
    for (const char* text : {"abc", "nan", "inf", ""}) {
        type(c->targetField(), text);
        EXPECT_EQ(studio->loudnessTarget(), -14) << text;
    }
}

TEST_F(LoudnessConsoleView, MeasureNowAgreesWithFfmpegAndGoesStaleAfterEditsSelectionAndChannel) {
    const AudioClip take = tqtest::programme(48000, 8, 0.4);
    open(take);
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    EXPECT_TRUE(dashes(c));
    review(*dock, "loudness-console-before");
    measure(c);
    ASSERT_TRUE(studio->report());
    const tqtest::Ebur128Reading oracle = tqtest::ffmpegReading(take, scratch, "take.wav");
    ASSERT_TRUE(oracle.integrated && oracle.truePeak);
    EXPECT_NEAR(NumberField::parse(c->reading(0)->text()).value(), *oracle.integrated, 0.1 + 0.05);
    EXPECT_NEAR(*studio->report()->integrated, *oracle.integrated, 0.1);
    EXPECT_NEAR(*studio->report()->truePeak, *oracle.truePeak, 0.2);
    EXPECT_EQ(c->reading(2)->text(), LoudnessConsole::readingText(studio->report()->truePeak));
    EXPECT_EQ(c->label()->text(), "take.wav · full file");
    review(*dock, "loudness-console-measured");

    const struct {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    } rows[] = {
        {"an edit",
         [&] {
             studio->applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Gain", 1}});
             awaitIdle();
         },
         [&] { studio->undo(); }},
        {"a selection",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] { studio->setSelection(std::nullopt); }},
        {"a channel", [&] { studio->setSelectedChannel(0); },
         [&] { studio->setSelectedChannel(std::nullopt); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        measure(c);
        ASSERT_FALSE(dashes(c));
        row.change();
        EXPECT_TRUE(dashes(c)) << c->reading(0)->text().toStdString() << " rev " << studio->revision() << " "
                               << studio->reportRevision() << " cur " << LoudnessConsole::current(*studio)
                               << " " << studio->status().toStdString();
        EXPECT_EQ(c->label()->text(), "Measure again after edits.");
        row.undo();
    }
}

TEST_F(LoudnessConsoleView, CancelExistsOnlyDuringTheJobAndSaysSoAtOnce) {
    open(tqtest::programme(48000, 240, 0.3));
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->cancelButton()->isVisibleTo(c));
    click(c->measureButton());
    ASSERT_TRUE(studio->busy());
    EXPECT_TRUE(c->cancelButton()->isVisibleTo(c));
    EXPECT_FALSE(c->measureButton()->isEnabled());
    // The job may end within the click's own event processing: what the click said at once is
    // the first status it published.
    QStringList said;
    const auto watch =
        QObject::connect(&*studio, &tq::Studio::statusChanged, [&] { said.push_back(studio->status()); });
    click(c->cancelButton());
    QObject::disconnect(watch);
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.front(), "Cancelling loudness processing…");
    awaitIdle();
    EXPECT_EQ(studio->status(), "Loudness measurement cancelled; audio unchanged.");
    EXPECT_FALSE(c->cancelButton()->isVisibleTo(c));
    EXPECT_FALSE(studio->report());
}

TEST_F(LoudnessConsoleView, ApplyTargetAndApplyGainAreEachOneUndoStep) {
    const AudioClip take = tqtest::programme(48000, 6, 0.2);
    open(take);
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    click(c->presetButtons()[0]); // EBU R 128: −23 LUFS
    const size_t steps = studio->active().history.size();
    click(c->applyTargetButton());
    awaitIdle();
    ASSERT_EQ(studio->active().history.size(), steps + 1);
    EXPECT_EQ(studio->active().history.back().label, "LUFS normalisation");
    EXPECT_TRUE(c->undoButton()->isEnabled());
    EXPECT_EQ(c->label()->text(), "After normalisation · processed region");
    review(*dock, "loudness-console-normalised");
    click(c->undoButton());
    EXPECT_EQ(studio->active().clip.channel(0), take.channel(0));

    type(c->gainField(), "3");
    EXPECT_EQ(studio->gain(), 3);
    click(c->applyGainButton());
    awaitIdle();
    EXPECT_EQ(studio->active().history.back().label, "Gain +3.0 dB");
    EXPECT_NEAR(studio->active().clip.channel(0)[1000], take.channel(0)[1000] * std::pow(10.0, 3.0 / 20),
                1e-5);
}

TEST_F(LoudnessConsoleView, SlidersShowTheirEndsForValuesOutsideAndNeverWriteThemBack) {
    open(tqtest::programme(48000, 2, 0.3));
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    const struct {
        const char* name;
        std::function<void(double)> set;
        std::function<double()> get;
        ValueSlider* slider;
        double value;
        int position;
    } rows[] = {
        {"target -40", [&](double v) { studio->setLoudnessTarget(v); },
         [&] { return studio->loudnessTarget(); }, c->targetSlider(), -40, 0},
        {"gain +20", [&](double v) { studio->setGain(v); }, [&] { return studio->gain(); }, c->gainSlider(),
         20, ValueSlider::resolution},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t steps = studio->active().history.size();
        row.set(row.value);
        EXPECT_EQ(row.slider->QSlider::value(), row.position);
        EXPECT_EQ(row.get(), row.value);
        QCoreApplication::processEvents();
        EXPECT_EQ(row.get(), row.value);
        EXPECT_EQ(studio->active().history.size(), steps);
    }
    // A user's move still writes.
    c->gainSlider()->QSlider::setValue(ValueSlider::resolution / 2);
    EXPECT_EQ(studio->gain(), -6);
}

TEST_F(LoudnessConsoleView, AThreeChannelFileGetsTheMultichannelVerdictAndMeter) {
    open(tqtest::sines(48000, 4, {0.2, 0.2, 0.2}));
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    click(c->presetButtons()[0]);
    measure(c);
    EXPECT_EQ(c->summaryLabel()->text(),
              "Unsupported: multichannel loudness requires a defined speaker layout.");
    const auto titles = c->metersColumn()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
                            [](QLabel* l) { return l->text() == "MONITOR MIX · SAMPLE LEVEL"; }));
    EXPECT_EQ(c->metersColumn()->findChildren<StandardLevelMeter*>().size(), 1);
}

TEST_F(LoudnessConsoleView, SwitchingCompareOrThePreviewKeepsTheMeasurementCurrent) {
    open(tqtest::programme(48000, 3, 0.3));
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    measure(c);
    ASSERT_FALSE(dashes(c)) << studio->status().toStdString();
    studio->setCompare(true);
    EXPECT_FALSE(dashes(c));
    studio->setCompare(false);
    studio->setPreviewClip(tqtest::programme(48000, 3, 0.6));
    studio->setPreviewEnabled(true);
    EXPECT_FALSE(dashes(c));
    studio->setPreviewEnabled(false);
    EXPECT_FALSE(dashes(c));
    EXPECT_FALSE(c->plot()->showsCaption());
    // A new revision still makes it stale.
    studio->setRevision(studio->revision() + 1);
    EXPECT_TRUE(dashes(c));
}

// The colour of the canvas pixel at (x, level) of the plot.
// The colour of the canvas pixel at x on the row of `lufs` (and `below` rows under it).
QColor pixel(LoudnessChangePlot* plot, const QImage& image, double x, double lufs, int below) {
    const QRectF canvas = plot->canvasRect();
    const double y = canvas.top() + LoudnessChangePlot::levelY(lufs, canvas.height());
    return image.pixelColor(QPoint(int(canvas.left() + x), int(std::floor(y - 0.5)) + below));
}

// A yellow at any antialiased strength: red and green well over blue.
bool yellowish(const QColor& c) {
    return c.red() > 80 && c.green() > 70 && c.blue() < c.red() / 2;
}

bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <=
           tolerance;
}

// Whether any pixel of the canvas is close to `colour`.
bool shows(LoudnessChangePlot* plot, const QImage& image, const QColor& colour, int tolerance = 30) {
    const QRect canvas = plot->canvasRect().toRect().adjusted(2, 2, -2, -2);
    for (int y = canvas.top(); y < canvas.bottom(); ++y)
        for (int x = canvas.left(); x < canvas.right(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) return true;
    return false;
}

TEST_F(LoudnessConsoleView, ThePlotDrawsTargetThenCurvesAsTheStateAllows) {
    open(tqtest::programme(48000, 6, 0.2));
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    LoudnessChangePlot* plot = c->plot();
    studio->setRemoveDC(false);
    studio->setLoudnessMode("LUFS");
    studio->setLoudnessTarget(-14);
    const QColor orange = systemColor(SystemColor::orange);

    // Not current: grid, the yellow target at −14 and the caption only.
    QImage image = plot->grab().toImage();
    EXPECT_TRUE(plot->showsCaption());
    // Dashed: along the first 40 points of the line some pixels are yellow, some are not.
    int yellowPixels = 0;
    for (int x = 0; x < 40; ++x)
        yellowPixels += yellowish(pixel(plot, image, x, -14, 0)) || yellowish(pixel(plot, image, x, -14, 1));
    EXPECT_GT(yellowPixels, 10);
    EXPECT_LT(yellowPixels, 35);
    EXPECT_FALSE(shows(plot, image, accent()));
    EXPECT_FALSE(shows(plot, image, orange));

    // Measured: the teal curve and the dashed projection.
    measure(c);
    image = plot->grab().toImage();
    EXPECT_TRUE(shows(plot, image, accent()));
    EXPECT_TRUE(plot->projectedGain());
    EXPECT_EQ(plot->modeLabel(), "Measured / gain-only projection");

    // Normalised: orange before, teal after, no projection.
    click(c->applyTargetButton());
    awaitIdle();
    image = plot->grab().toImage();
    EXPECT_EQ(plot->modeLabel(), "Before / measured after");
    EXPECT_EQ(plot->footerLeft(), "Orange: before · teal: after");
    EXPECT_TRUE(shows(plot, image, orange));
    EXPECT_TRUE(shows(plot, image, accent()));
    EXPECT_TRUE(plot->comparisonValid());
    // The next edit returns to the projection view (measured again afterwards).
    studio->applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Gain", -1}});
    awaitIdle();
    measure(c);
    EXPECT_FALSE(plot->comparisonValid());
    EXPECT_EQ(plot->modeLabel(), "Measured / gain-only projection");
    EXPECT_TRUE(plot->projectedGain());
    image = plot->grab().toImage();
    EXPECT_FALSE(shows(plot, image, orange));
}

TEST_F(LoudnessConsoleView, PlayingMovesTheCursorAndFillsTheMetersWithoutRepaintingTheRest) {
    open(tqtest::programme(48000, 20, 0.3));
    LoudnessConsole* c = console();
    ASSERT_TRUE(c);
    measure(c);
    QCoreApplication::processEvents();
    const int plotPaints = c->plot()->paintCount();

    studio->setListeningVolume(0);
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    // Counted once playback has started: the start itself (busy on and off) may repaint them once.
    QCoreApplication::processEvents();
    std::vector<int> readingPaints, stripPaints;
    for (int i = 0; i < 3; ++i)
        readingPaints.push_back(c->reading(i)->paintCount());
    for (PresetStripButton* b : c->presetButtons())
        stripPaints.push_back(b->paintCount());
    ASSERT_TRUE(waitUntil([&] {
        studio->tick();
        return studio->playhead() > 0.5 && studio->liveSpectrum().meters().frame().active;
    }));
    QTest::qWait(50);
    studio->stop();
    EXPECT_GT(c->plot()->paintCount(), plotPaints);
    EXPECT_TRUE(
        LoudnessChangePlot::cursorX(studio->playhead(), studio->reportRange(), studio->duration(), 100));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c->reading(i)->paintCount(), readingPaints[size_t(i)]);
    for (size_t i = 0; i < stripPaints.size(); ++i)
        EXPECT_EQ(c->presetButtons()[i]->paintCount(), stripPaints[i]);
}

} // namespace
} // namespace tq

#include "LoudnessConsoleTest.moc"
