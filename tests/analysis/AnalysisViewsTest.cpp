// The spatial panel, the detailed analysis view with its plots and the file properties view on a
// real Studio, offscreen: enable rules, clicks and drags as undo steps, the locale's number fields,
// Expand, the dock tab, texts of real reports, sampled colours, the CSV through a scripted save
// panel, and texts that fit their widgets at the dock's and the windows' sizes. Pictures of every
// form go to <build>/review.
#include "main/analysis/views/AnalysisPlots.hpp"
#include "main/analysis/views/AnalysisTools.hpp"
#include "main/analysis/views/DetailedAnalysisView.hpp"
#include "main/analysis/views/FilePropertiesView.hpp"
#include "main/analysis/views/PlotGeometry.hpp"
#include "main/analysis/views/SpatialPanel.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "studio/rack/StudioRackTestSupport.hpp"
#include "support/TestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QWindow>

#include <cmath>
#include <fstream>

using namespace tq;
using racktest::waitUntil;
namespace ts = tq::testsupport;

namespace {

void review(QWidget& widget, const QString& name) {
    QDir().mkpath(QString::fromStdString(ts::reviewDir()));
    widget.grab().save(QString::fromStdString(ts::reviewDir()) + "/" + name + ".png");
}

void showAt(QWidget& widget, int width, int height) {
    widget.resize(width, height);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
}

// Every visible label's text fits its widget: one line across its width, wrapped text in its height.
void expectTextsFit(QWidget& root, const char* where) {
    QCoreApplication::processEvents(); // lay out what changed last
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty()) continue;
        // Inside a scroll area the content may go past the viewport: the widget's own box is what counts.
        const QFontMetrics metrics(label->font());
        if (label->wordWrap())
            EXPECT_LE(label->heightForWidth(label->width()), label->height() + 1)
                << where << ": " << label->text().toStdString();
        else
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width() + 1)
                << where << ": " << label->text().toStdString();
    }
}

AudioClip sine(size_t channels, double seconds, double rate = 48000, double amplitude = 0.5) {
    std::vector<Samples> rows(channels, Samples(size_t(seconds * rate)));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < rows[c].size(); ++i)
            rows[c][i] = float(amplitude * std::sin(2 * M_PI * (440.0 * double(c + 1)) * double(i) / rate));
    return AudioClip::fromSamples(std::move(rows), rate);
}

AudioClip silence(size_t channels, double seconds, double rate = 48000) {
    return AudioClip::fromSamples(std::vector<Samples>(channels, Samples(size_t(seconds * rate), 0.0f)),
                                  rate);
}

template <class T> T* named(QWidget& root, const QString& name) {
    for (T* child : root.findChildren<T*>())
        if (child->accessibleName() == name && child->isVisibleTo(&root)) return child;
    return nullptr;
}

bool showsText(QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && label->text() == text) return true;
    return false;
}

QStringList pickerItems(const SpatialPanel& panel) {
    QStringList items;
    for (int i = 0; i < panel.picker()->count(); ++i)
        items << panel.picker()->itemText(i);
    return items;
}

class AnalysisViews : public racktest::RackFixture {
  protected:
    void SetUp() override {
        racktest::RackFixture::SetUp();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        // Docked presentation may point at a state of the test's own.
        ToolWindows::shared().presentDocked = nullptr;
        // Each test starts without tool windows, as a fresh program does.
        for (const auto& [title, window] : ToolWindows::shared().windows())
            delete window.data();
        racktest::RackFixture::TearDown();
    }
    void openDeclared(const AudioClip& audio, std::optional<SpatialFormat> format, const QString& name) {
        Session session = document(name, audio);
        session.spatialFormat = format;
        open(session);
    }
    void measure(const AudioClip& audio, const QString& name = "take.wav") {
        open(audio, name);
        studio->inspectDetailed();
        settle();
        QCoreApplication::processEvents();
    }
};

} // namespace

// --- Spatial panel -----------------------------------------------------------------------------

TEST_F(AnalysisViews, SpatialControlsFollowTheChannelsAndTheDeclaration) {
    const QString discrete = "Discrete channels", sn3d = "ACN / SN3D", n3d = "ACN / N3D",
                  fuma = "FuMa / WXYZ (first order)";
    struct Case {
        size_t channels;
        std::optional<SpatialFormat> declared;
        bool busy;
        QStringList items;
        std::array<bool, 3> converts; // SN3D, N3D, FuMa
        bool reduce, encode, stereo;
    };
    const Case cases[] = {
        {1, std::nullopt, false, {discrete}, {false, false, false}, false, true, false},
        {2, std::nullopt, false, {discrete}, {false, false, false}, false, false, false},
        {4,
         SpatialFormat::discrete,
         false,
         {discrete, sn3d, n3d, fuma},
         {false, false, false},
         false,
         false,
         true},
        {4, SpatialFormat::sn3d, false, {discrete, sn3d, n3d, fuma}, {false, true, true}, false, false, true},
        {9, SpatialFormat::n3d, false, {discrete, sn3d, n3d}, {true, false, false}, true, false, true},
        {9, SpatialFormat::n3d, true, {discrete, sn3d, n3d}, {true, false, false}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, busy " << c.busy);
        openDeclared(sine(c.channels, 0.05), c.declared, "room.wav");
        SpatialPanel panel(*studio);
        studio->setBusy(c.busy);
        EXPECT_EQ(pickerItems(panel), c.items);
        EXPECT_EQ(panel.picker()->currentText(),
                  rawValue(c.declared.value_or(SpatialFormat::discrete)).data());
        const SpatialFormat targets[] = {SpatialFormat::sn3d, SpatialFormat::n3d, SpatialFormat::fuma};
        // Each button's own rule, then busy over all of them.
        const auto rule = [&](QWidget* control) { return control->isEnabledTo(panel.body()); };
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(rule(panel.convertButton(targets[i])), c.converts[i]) << i;
        EXPECT_EQ(rule(panel.reduceButton()), c.reduce);
        EXPECT_EQ(rule(panel.encodeButton()), c.encode);
        EXPECT_EQ(rule(panel.stereoButton()), c.stereo);
        EXPECT_EQ(panel.body()->isEnabled(), !c.busy);
        EXPECT_EQ(panel.stereoButton()->isEnabled(), c.stereo && !c.busy);
        EXPECT_EQ(panel.picker()->isEnabled(), !c.busy);
        studio->setBusy(false);
    }
}

TEST_F(AnalysisViews, SpatialChoicesAndDragsAreOneStepEachAndConvertOpensTheCopy) {
    ParameterEventFilter hook;
    qApp->installEventFilter(&hook);
    openDeclared(sine(4, 0.05), std::nullopt, "room.wav");
    SpatialPanel panel(*studio);
    showAt(panel, 780, 760);
    review(panel, "spatial-panel-expanded");
    expectTextsFit(panel, "spatial expanded");

    // A picker choice by key: one settings step "Channel interpretation" with its status.
    const size_t steps = studio->active().history.size();
    panel.picker()->setFocus();
    wait(1000);
    QTest::keyClick(panel.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(studio->active().spatialFormat, SpatialFormat::sn3d);
    ASSERT_EQ(studio->active().history.size(), steps + 1);
    ASSERT_TRUE(studio->active().history.back().parameters);
    EXPECT_EQ(studio->active().history.back().parameters->label, "Channel interpretation");
    EXPECT_EQ(studio->status(), "Interpretation set to ACN / SN3D. Samples are unchanged.");
    EXPECT_TRUE(showsText(panel, studio->status()));

    // A slider drag, however many moves, is one step "Spatial azimuth".
    wait(1000);
    QSlider* slider = panel.slider(false);
    const QPoint centre = slider->rect().center();
    QTest::mousePress(slider->window()->windowHandle(), Qt::LeftButton, {},
                      slider->mapTo(slider->window(), centre));
    for (int dx = 10; dx <= 60; dx += 10)
        QTest::mouseMove(slider->window()->windowHandle(),
                         slider->mapTo(slider->window(), centre + QPoint(dx, 0)));
    QTest::mouseRelease(slider->window()->windowHandle(), Qt::LeftButton, {},
                        slider->mapTo(slider->window(), centre + QPoint(60, 0)));
    EXPECT_GT(studio->sourceAzimuth(), 0);
    ASSERT_EQ(studio->active().history.size(), steps + 2);
    EXPECT_EQ(studio->active().history.back().parameters->label, "Spatial azimuth");
    qApp->removeEventFilter(&hook);

    // Convert on a FuMa file opens the N3D copy as a new tab.
    openDeclared(sine(4, 0.05), SpatialFormat::fuma, "room.wav");
    ASSERT_TRUE(panel.convertButton(SpatialFormat::n3d)->isEnabled());
    QTest::mouseClick(panel.convertButton(SpatialFormat::n3d), Qt::LeftButton);
    EXPECT_FALSE(panel.body()->isEnabled()); // busy while it runs
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->active().name, "room-ACN-N3D.wav");
    EXPECT_EQ(studio->active().spatialFormat, SpatialFormat::n3d);
    EXPECT_TRUE(panel.body()->isEnabled());
}

TEST_F(AnalysisViews, CompactAngleFieldsTakeFiniteLocaleNumbersOnly) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SpatialPanel::parseAngle("12,5"), 12.5);
    EXPECT_EQ(SpatialPanel::parseAngle("-400"), -400); // typed values are not clamped
    for (const char* refused : {"nan", "inf", "-inf", "abc", ""})
        EXPECT_FALSE(SpatialPanel::parseAngle(refused)) << refused;

    openDeclared(sine(1, 0.05), std::nullopt, "voice.wav");
    SpatialPanel panel(*studio);
    setCompactTool(&panel, true);
    showAt(panel, 1080, 220);
    ASSERT_TRUE(panel.compact());
    QLineEdit* field = panel.field(false);
    ASSERT_TRUE(field);
    const auto type = [&](const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    type("12,5");
    EXPECT_EQ(studio->sourceAzimuth(), 12.5);
    for (const char* refused : {"nan", "inf", "abc"}) {
        type(refused);
        EXPECT_EQ(studio->sourceAzimuth(), 12.5) << refused;
        EXPECT_EQ(field->text(), "13") << refused; // the model's value, shown again
    }
    // The encoded document stays finite.
    studio->spatialOperation("encode", SpatialFormat::sn3d);
    settle();
    for (const Channel& channel : studio->active().clip.channels)
        for (float v : *channel)
            ASSERT_TRUE(std::isfinite(v));
}

TEST_F(AnalysisViews, CompactExpandReusesOneWindowAndTheHeaderHidesIt) {
    openDeclared(sine(4, 0.05), SpatialFormat::sn3d, "room.wav");
    // Even with the dock presenting docked titles, Expand opens a window.
    EmbeddedToolState state;
    EmbeddedToolPanel::installDockedTools(&state);
    SpatialPanel panel(*studio);
    setCompactTool(&panel, true);
    showAt(panel, 1080, 220);
    review(panel, "spatial-panel-compact");
    expectTextsFit(panel, "spatial compact");
    ASSERT_TRUE(panel.expandButton());
    QTest::mouseClick(panel.expandButton(), Qt::LeftButton);
    QWidget* window = ToolWindows::shared().window("Channels & Ambisonics");
    ASSERT_TRUE(window);
    EXPECT_TRUE(state.items().empty());
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · Channels & Ambisonics");
    EXPECT_EQ(window->size(), QSize(780, 760));
    window->setGeometry(QRect(40, 50, 800, 770));
    const QRect moved = window->geometry();
    QTest::mouseClick(panel.expandButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(ToolWindows::shared().window("Channels & Ambisonics"), window);
    EXPECT_EQ(window->geometry(), moved);
    auto* shown = window->findChild<SpatialPanel*>();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->compact());
    ToolWindows::shared().presentDocked = nullptr;

    SpatialPanel headed(*studio);
    setCompactTool(&headed, true);
    setToolHasHeader(&headed, true);
    showAt(headed, 1080, 220);
    EXPECT_TRUE(headed.compact());
    EXPECT_FALSE(headed.expandButton());
}

TEST_F(AnalysisViews, TheSpatialTabShowsTheCompactPanel) {
    registerAnalysisTabs();
    openDeclared(sine(4, 0.05), SpatialFormat::sn3d, "room.wav");
    WorkspaceTools::shared().setTab("Spatial");
    EmbeddedToolState state;
    DynamicWorkspaceDock dock(*studio, nullptr, nullptr, nullptr, &state);
    showAt(dock, 1080, 255);
    auto* panel = qobject_cast<SpatialPanel*>(dock.content());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->compact());
    EXPECT_TRUE(panel->expandButton());
    review(dock, "spatial-dock-tab");
    ToolWindows::shared().presentDocked = nullptr;
}

// --- Plot geometry ----------------------------------------------------------------------------

TEST(PlotGeometry, SpectrumAxesLevelsBarsAndPinnedDots) {
    using namespace PlotGeometry;
    // A report at 32 kHz (Nyquist 16 kHz) has the 10k line; one at 16 kHz has not.
    EXPECT_EQ(frequencyGrid(32000), (std::vector<double>{20, 100, 1000, 10000}));
    EXPECT_EQ(frequencyGrid(16000), (std::vector<double>{20, 100, 1000}));
    EXPECT_EQ(frequencyGrid(20000), (std::vector<double>{20, 100, 1000})); // at Nyquist itself: no line
    EXPECT_EQ(frequencyX(20, 48000, 940), 45);
    EXPECT_NEAR(frequencyX(24000, 48000, 940), 930, 1e-9);
    EXPECT_EQ(spectrumArea(940, 230), QRectF(QPointF(45, 10), QPointF(930, 208)));

    const struct {
        double level, n;
    } levels[] = {{3, 0}, {0, 0}, {-60, 0.5}, {-120, 1}, {-130, 1}, {NAN, 1}, {-INFINITY, 1}, {INFINITY, 0}};
    for (const auto& l : levels) {
        EXPECT_EQ(levelFraction(l.level), l.n) << l.level;
        EXPECT_EQ(levelY(l.level, 232), 10 + l.n * 200) << l.level;
    }

    std::array<double, 48> full{};
    full[0] = 100;
    EXPECT_EQ(histogramScale({full}), 100);
    EXPECT_EQ(histogramBar(0, 100, 100, 480, 90), QRectF(0, 0, 9, 90));
    EXPECT_EQ(histogramScale({std::array<double, 48>{}}), 0.001); // silence never divides by zero
    EXPECT_EQ(histogramBar(47, 0, 0.001, 480, 90), QRectF(470, 90, 9, 0));

    const struct {
        double x, y, u, v;
    } dots[] = {
        {1, 1, 0.98, 0.02}, {-1, -1, 0.02, 0.98}, {5, -7, 0.98, 0.98}, {-3, 2, 0.02, 0.02}, {0, 0, 0.5, 0.5}};
    for (const auto& d : dots) {
        const QPointF p = phaseDot(d.x, d.y, 100, 200);
        EXPECT_NEAR(p.x(), d.u * 100, 1e-9) << d.x;
        EXPECT_NEAR(p.y(), d.v * 200, 1e-9) << d.y;
    }
}

// --- Detailed analysis view ---------------------------------------------------------------------

TEST_F(AnalysisViews, AnalysisWithoutAReportPromptsAndCannotExport) {
    open(sine(2, 0.5), "take.wav");
    DetailedAnalysisView view(*studio);
    showAt(view, 880, 650);
    EXPECT_FALSE(view.compact());
    EXPECT_TRUE(showsText(view,
                          "Measure the active selection or full file for per-channel statistics, frequency "
                          "analysis, stereo phase and level distribution."));
    EXPECT_FALSE(view.exportButton()->isEnabled());
    EXPECT_TRUE(view.measureButton()->isEnabled());
    review(view, "wave-analysis-empty");
}

TEST_F(AnalysisViews, AnalysisShowsStereoMonoSilenceAndThreeChannelReports) {
    DetailedAnalysisView view(*studio);
    showAt(view, 880, 650);

    measure(sine(2, 1.0), "stereo.wav");
    ASSERT_TRUE(studio->detailedReport());
    const DetailedAnalysis& stereo = *studio->detailedReport();
    EXPECT_TRUE(showsText(view, "stereo.wav \u00B7 48000 Hz \u00B7 48000 frames \u00B7 start " +
                                    QString::fromStdString(AudioClip::timeString(0))));
    EXPECT_TRUE(showsText(view, "Left"));
    EXPECT_TRUE(showsText(view, "Right"));
    EXPECT_TRUE(showsText(
        view, QString::asprintf("%.2f / %.2f dBFS", stereo.channels[0].peak, stereo.channels[0].rms)));
    EXPECT_TRUE(showsText(view, QString::asprintf("%.2f LUFS", *stereo.loudness.integrated)));
    EXPECT_TRUE(named<QWidget>(view, "Mid RMS"));
    EXPECT_TRUE(named<QWidget>(view, "Right spectral peak"));
    EXPECT_TRUE(showsText(view, "Diagonal = correlated L/R"));
    EXPECT_TRUE(view.exportButton()->isEnabled());
    review(view, "wave-analysis-expanded");
    if (auto* scroll = view.findChild<QScrollArea*>()) {
        // The whole scrolled content, on the panel it stands on in the window.
        QWidget* content = scroll->widget();
        QPixmap whole(content->size());
        whole.fill(panel());
        content->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
        whole.save(QString::fromStdString(ts::reviewDir() + "/wave-analysis-expanded-whole.png"));
    }
    view.resize(880, 650);
    expectTextsFit(view, "analysis expanded");

    measure(sine(1, 1.0), "mono.wav");
    EXPECT_TRUE(showsText(view, "Mono"));
    EXPECT_TRUE(showsText(view, "Requires stereo input"));
    EXPECT_FALSE(named<QWidget>(view, "Mid RMS"));

    measure(silence(1, 0.5), "silence.wav");
    int silenceTiles = 0;
    for (QLabel* label : view.findChildren<QLabel*>())
        silenceTiles += label->isVisibleTo(&view) && label->text() == "N/A \u00B7 silence";
    EXPECT_EQ(silenceTiles, 4);

    measure(sine(3, 0.5), "three.wav");
    EXPECT_TRUE(showsText(view, "Channel 3"));
    EXPECT_TRUE(named<QWidget>(view, "Channel 3 spectral peak"));
    review(view, "wave-analysis-three-channels");
}

TEST_F(AnalysisViews, AnalysisCompactFormStatusAndBusy) {
    DetailedAnalysisView compact(*studio);
    setCompactTool(&compact, true);
    showAt(compact, 1080, 460);
    EXPECT_TRUE(showsText(compact, "No measurement"));
    measure(sine(2, 1.0), "stereo.wav");
    review(compact, "wave-analysis-compact");
    expectTextsFit(compact, "analysis compact");
    EXPECT_TRUE(showsText(compact, "stereo.wav"));

    DetailedAnalysisView expanded(*studio);
    showAt(expanded, 880, 650);

    // A status change touches the status line only; the cards stay.
    const int builds = compact.cardBuilds();
    QWidget* cards = compact.cards();
    studio->setStatus("Working on it");
    EXPECT_EQ(compact.statusLabel()->toolTip(), "Working on it");
    EXPECT_EQ(compact.cards(), cards);
    EXPECT_EQ(compact.cardBuilds(), builds);

    // Busy: the expanded view is disabled whole, the compact one only its Measure button.
    studio->setBusy(true);
    EXPECT_FALSE(compact.measureButton()->isEnabled());
    EXPECT_TRUE(compact.exportButton()->isEnabled());
    EXPECT_TRUE(compact.cards()->isEnabled());
    EXPECT_FALSE(expanded.measureButton()->isEnabled());
    EXPECT_FALSE(expanded.cards()->isEnabled());
    EXPECT_FALSE(expanded.exportButton()->isEnabled());
    studio->setBusy(false);
    EXPECT_TRUE(expanded.cards()->isEnabled());
}

TEST_F(AnalysisViews, PlotsDrawChannelOneInAccentAndTheOthersInOrange) {
    measure(sine(2, 1.0), "stereo.wav");
    std::vector<std::array<double, 48>> bins(2);
    bins[0][10] = 50; // channel 1 alone
    bins[1][30] = 50; // channel 2 alone
    HistogramPlot histogram(bins);
    histogram.resize(480, 90);
    const QImage image = histogram.grab().toImage();
    const auto over = [](const QColor& colour) {
        const QColor c = canvasColor();
        const double a = 0.55;
        return QColor::fromRgbF(float(c.redF() * (1 - a) + colour.redF() * a),
                                float(c.greenF() * (1 - a) + colour.greenF() * a),
                                float(c.blueF() * (1 - a) + colour.blueF() * a));
    };
    const auto close = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_TRUE(close(image.pixelColor(10 * 10 + 4, 80), over(accent())));
    EXPECT_TRUE(close(image.pixelColor(30 * 10 + 4, 80), over(systemColor(SystemColor::orange))));
    EXPECT_TRUE(close(image.pixelColor(20 * 10 + 4, 80), canvasColor()));
    EXPECT_EQ(channelColour(0), accent());
    EXPECT_EQ(channelColour(2), systemColor(SystemColor::orange));
}

TEST_F(AnalysisViews, ExportCsvWritesTheReportThroughTheSavePanel) {
    ts::ScratchFolder folder;
    DetailedAnalysisView view(*studio);
    showAt(view, 880, 650);
    measure(sine(2, 0.5), "stereo.wav");
    const std::string target = folder.file("report.csv");
    dialogs.saveAnswers = {QString::fromStdString(target)};
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(ts::readFile(target), studio->detailedReport()->csv());
    EXPECT_EQ(studio->status(), "Analysis report exported.");
}

// --- File properties ----------------------------------------------------------------------------

TEST_F(AnalysisViews, FilePropertiesOfAnImportedWavInTwoLocales) {
    ts::ScratchFolder folder;
    const std::string file = folder.file("tone.wav");
    sine(2, 2.0, 44100).writeWav(file, false);
    studio->load({QUrl::fromLocalFile(QString::fromStdString(file))});
    settle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(studio->active().sourceFormat);

    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        FilePropertiesView view(*studio);
        showAt(view, 620, 410);
        const QString rate = QLocale().toString(44100.0, 'f', QLocale::FloatingPointShortest);
        EXPECT_TRUE(showsText(view, "Imported file \u00B7 WAV"));
        EXPECT_TRUE(showsText(view, rate + " Hz \u00B7 16-bit PCM \u00B7 Stereo"));
        EXPECT_TRUE(showsText(view, "1411.2 kb/s"));
        EXPECT_TRUE(showsText(view, rate + " Hz \u00B7 32-bit float \u00B7 Stereo"));
        EXPECT_TRUE(showsText(view, "2822.4 kb/s"));
        EXPECT_TRUE(showsText(view, QLocale().toString(qlonglong(88200)) + " samples per channel \u00B7 " +
                                        QString::fromStdString(AudioClip::timeString(2.0))));
        if (locale == QLocale::c()) {
            review(view, "file-properties-expanded");
            expectTextsFit(view, "file properties expanded");
        }
    }
    QLocale::setDefault(QLocale::c());
    FilePropertiesView compact(*studio);
    setCompactTool(&compact, true);
    showAt(compact, 1080, 220);
    EXPECT_TRUE(showsText(compact, "Imported \u00B7 WAV"));
    review(compact, "file-properties-compact");
    expectTextsFit(compact, "file properties compact");
}

TEST_F(AnalysisViews, FilePropertiesOfGeneratedSixChannelCompressedAndComparedDocuments) {
    open(sine(6, 0.1), "generated");
    FilePropertiesView view(*studio);
    showAt(view, 620, 410);
    EXPECT_TRUE(showsText(view,
                          "Original file format is unavailable for generated audio, copied regions and older "
                          "sessions."));
    EXPECT_TRUE(showsText(view, "48000 Hz \u00B7 32-bit float \u00B7 6 channels"));
    FilePropertiesView compact(*studio);
    setCompactTool(&compact, true);
    showAt(compact, 1080, 220);
    EXPECT_TRUE(showsText(compact, "No imported format for generated/copied audio."));

    // A compressed source: its depth and its bit rate, or none.
    Session mp3 = document("song.mp3", sine(2, 0.1, 44100));
    SourceAudioFormat format;
    format.rate = 44100;
    format.channels = 2;
    format.container = "MP3";
    format.bitrate = 192000;
    mp3.sourceFormat = format;
    open(mp3);
    EXPECT_TRUE(showsText(view, "44100 Hz \u00B7 N/A (compressed) \u00B7 Stereo"));
    EXPECT_TRUE(showsText(view, "192.0 kb/s"));
    format.bitrate.reset();
    mp3.sourceFormat = format;
    open(mp3);
    EXPECT_TRUE(showsText(view, "Bitrate unknown"));

    // A/B compare after a crop shows the original's length.
    open(sine(2, 1.0), "long.wav");
    studio->setSelection(TimeRange{0.25, 0.5});
    studio->trim();
    EXPECT_TRUE(showsText(view, "12000 samples per channel \u00B7 " +
                                    QString::fromStdString(AudioClip::timeString(0.25))));
    studio->toggleCompare();
    EXPECT_TRUE(studio->compare());
    EXPECT_TRUE(showsText(view, "48000 samples per channel \u00B7 " +
                                    QString::fromStdString(AudioClip::timeString(1.0))));
    studio->toggleCompare();
}

// --- Where the tools open -------------------------------------------------------------------------

TEST_F(AnalysisViews, ShowOperationsOpenEachToolAtItsSize) {
    open(sine(2, 0.1), "take.wav");
    ToolWindows::shared().presentDocked = nullptr;
    struct Case {
        std::function<void()> show;
        const char* title;
        QSize size;
    };
    const Case cases[] = {{[&] { studio->showWaveAnalysis(); }, "Wave analysis", {960, 820}},
                          {[&] { studio->showSpatialTools(); }, "Channels & Ambisonics", {780, 760}},
                          {[&] { studio->showFileProperties(); }, "File properties", {620, 410}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.show();
        QWidget* window = ToolWindows::shared().window(c.title);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->size(), c.size);
        window->hide();
    }

    // Inside the dock: the Spatial tab for the spatial panel; the quick action's full analysis.
    EmbeddedToolState& state = EmbeddedToolState::shared();
    EmbeddedToolPanel::installDockedTools(&state);
    studio->showSpatialTools();
    ASSERT_TRUE(state.item("Spatial"));
    EXPECT_EQ(state.item("Spatial")->title, "Channels & Ambisonics");
    studio->showWaveAnalysisExpanded();
    const EmbeddedToolState::Item* analysis = state.item(WorkspaceTools::shared().tab());
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->title, "Wave analysis");
    EmbeddedToolPanel host(*analysis, WorkspaceTools::shared().tab(), state);
    auto* view = host.findChild<DetailedAnalysisView*>();
    ASSERT_TRUE(view);
    showAt(host, 1080, 460);
    EXPECT_FALSE(view->compact()); // the flag the quick action gave it stays
    state.clear();
    ToolWindows::shared().presentDocked = nullptr;
}
