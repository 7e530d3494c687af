// The EQ editors as real widgets on a real Studio (offscreen): the graph's drag as one undo step,
// its point menu, the add-point row, the compact EQ's grid, fields and bindings, the type picker,
// the detached controls' cards, the spectrum backdrop and controls by sampled pixels, and the
// renders in <build>/review.
#include "main/effectpane/views/CompactEQ.hpp"
#include "main/effectpane/views/DetachedEQControls.hpp"
#include "main/effectpane/views/EQAddPoint.hpp"
#include "main/effectpane/views/EQGeometry.hpp"
#include "main/effectpane/views/EQPointMouseView.hpp"
#include "main/effectpane/views/EQTypePicker.hpp"
#include "main/effectpane/views/ParametricGraph.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/spectrum/views/EQAnalyserViews.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/StableReadout.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace tq;
using namespace tq::EQGeometry;

namespace {

class EQViews : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qApp->installEventFilter(&hook);
        open(clip(2, 48000, 0.1f, 48000));
    }
    void TearDown() override {
        qApp->removeEventFilter(&hook);
        QLocale::setDefault(QLocale::c());
        StudioFixture::TearDown();
    }
    Uuid setEQ(ParameterValues values) {
        const RackEffect slot(EffectKind::parametric, std::move(values));
        studio->setRack({slot});
        settle();
        return slot.id;
    }
    const RackEffect& first() const { return studio->rack().front(); }
    static void settle() { QCoreApplication::processEvents(); }
    static void show(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    // Opens the point menu at `at` and chooses `path` (a submenu title, then an item).
    static void choose(EQPointMouseView* view, QPointF at, const QStringList& path) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(), view->mapToGlobal(at.toPoint()));
        QApplication::sendEvent(view, &event);
        QMenu* menu = nullptr;
        for (QMenu* made : view->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            if (made->isVisible()) menu = made;
        ASSERT_TRUE(menu) << "no menu";
        for (int i = 0; i < path.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == path[i]) found = action;
            ASSERT_TRUE(found) << path[i].toStdString();
            if (i + 1 < path.size()) {
                menu = found->menu();
                ASSERT_TRUE(menu);
            } else {
                found->trigger();
            }
        }
        settle();
    }

    ParameterEventFilter hook;
};

TEST_F(EQViews, GraphDragIsOneUndoStepAndLabelsFollowFrequency) {
    const Uuid id = setEQ({{"bands", 2}, {"b0f", 100}, {"b1f", 1000}});
    ParametricGraph graph(*studio, id, studio->rackViewUpdates());
    graph.resize(628, 228); // a 600 × 200 plot
    show(graph);
    EQPointMouseView* view = graph.pointView();
    const QPointF start = eqPointPosition(first(), 0, view->plotRect());
    QWindow* window = graph.windowHandle();
    wait(1000);
    QTest::mousePress(window, Qt::LeftButton, {}, start.toPoint());
    EXPECT_EQ(view->dragBand(), std::optional<int>(0));
    for (int dx : {100, 300, 400})
        QTest::mouseMove(window, (start + QPointF(dx, -50)).toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, {}, (start + QPointF(400, -50)).toPoint());
    settle();
    EXPECT_NEAR(first().value("b0f"), 10000, 1);
    EXPECT_NEAR(first().value("b0g"), 12, 1e-9);
    EXPECT_EQ(first().value("b1f"), 1000) << "one band moved";
    // Band 0 now sits above band 1: its label reads 2, its colour stays band 0's.
    EXPECT_EQ(bandPosition(first(), 0), 2);
    const QImage picture = pictures::grab(graph, canvasColor(), "eq-graph-drag");
    const QPointF moved = eqPointPosition(first(), 0, view->plotRect());
    EXPECT_TRUE(pictures::near(picture.pixelColor((moved + QPointF(7, 4)).toPoint()), bandColor(0), 12));

    studio->undo();
    settle();
    EXPECT_EQ(first().value("b0f"), 100) << "one step took back the whole drag";
    EXPECT_EQ(first().value("b0g"), 0);

    // A press 17 from every handle starts nothing and keeps the selection.
    studio->setSelectedEQBand(1);
    const QPointF beside = eqPointPosition(first(), 0, view->plotRect()) + QPointF(0, 17);
    QTest::mousePress(window, Qt::LeftButton, {}, beside.toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, {}, beside.toPoint());
    EXPECT_FALSE(view->dragBand());
    EXPECT_EQ(studio->selectedEQBand(), 1);
}

TEST_F(EQViews, PointMenuRetypesEnablesAndDeletes) {
    const Uuid id = setEQ({{"bands", 3}, {"b0f", 100}, {"b1f", 1000}, {"b1t", 6}, {"b2f", 5000}});
    ParametricGraph graph(*studio, id, studio->rackViewUpdates());
    graph.resize(600, 180);
    show(graph);
    EQPointMouseView* view = graph.pointView();
    const auto at = [&](int band) { return eqPointPosition(first(), band, view->plotRect()); };

    choose(view, at(0), {"Filter type", "HPF · 24 dB/oct"});
    EXPECT_EQ(first().value("b0t"), 7);
    EXPECT_EQ(studio->selectedEQBand(), 0);

    // The menu of the "Off" band offers "Enable point" under its title.
    QMenu* menu = view->pointMenu(1, view);
    EXPECT_EQ(menu->title(), "EQ point 2");
    EXPECT_TRUE(menu->actions().front()->isSeparator()) << "a titled section";
    EXPECT_EQ(menu->actions().front()->text(), "EQ point 2");
    EXPECT_EQ(menu->actions()[1]->text(), "Enable point");
    delete menu;
    choose(view, at(1), {"Enable point"});
    EXPECT_EQ(first().value("b1t"), 0);
    EXPECT_EQ(first().value("b1e"), 1);
    choose(view, at(1), {"Bypass point"});
    EXPECT_EQ(first().value("b1e"), 0);

    choose(view, at(0), {"Delete point"});
    EXPECT_EQ(first().value("bands"), 2);
    EXPECT_EQ(first().value("b0f"), 1000) << "later bands move down";
    EXPECT_EQ(first().value("b1f"), 5000);
}

TEST_F(EQViews, AddPointCountsAndStopsAtTwenty) {
    const Uuid id = setEQ({});
    EQAddPoint row(*studio, id, studio->rackViewUpdates());
    EXPECT_EQ(row.countLabel()->text(), "8 / 20 points");
    EXPECT_TRUE(row.addButton()->isEnabled());
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(row.addButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(first().value("bands"), 20);
    EXPECT_EQ(row.countLabel()->text(), "20 / 20 points");
    EXPECT_FALSE(row.addButton()->isEnabled());
}

TEST_F(EQViews, SpectrumTickRepaintsOnlyTheBackdrop) {
    const Uuid id = setEQ({});
    ParametricGraph graph(*studio, id, studio->rackViewUpdates());
    graph.resize(600, 180);
    show(graph);
    graph.grab();
    const int renders = graph.responseRenders();
    const int paints = graph.backdrop()->paintCount();
    studio->liveSpectrum().setAfter(std::vector<float>(2049, -40));
    graph.grab();
    EXPECT_EQ(graph.responseRenders(), renders);
    EXPECT_GT(graph.backdrop()->paintCount(), paints);
    studio->setSelectedEQBand(3);
    settle();
    graph.grab();
    EXPECT_EQ(graph.responseRenders(), renders + 1) << "a new selected band draws the response again";
}

// The graph keeps the bands under and over the selected one as layers and redraws only what a
// change touched: after a drag step, a change of another band, a new selection and a new size it
// draws what a graph made afresh draws.
TEST_F(EQViews, KeptLayersFollowDragsOtherBandsSelectionAndSize) {
    const Uuid id = setEQ({{"bands", 6}, {"b0t", 9}, {"b1g", 6}, {"b2g", -9}, {"b3t", 4}, {"b3g", 4},
                           {"b4t", 10}, {"b5g", 3}});
    studio->setSelectedEQBand(2);
    ParametricGraph graph(*studio, id, studio->rackViewUpdates());
    graph.resize(600, 180);
    graph.grab();
    const auto same = [&](const char* name) {
        ParametricGraph again(*studio, id, studio->rackViewUpdates());
        again.resize(graph.size());
        const QImage a = graph.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage b = again.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(a.size(), b.size()) << name;
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_LE(largest, 1) << name;
    };
    EQPointMouseView* view = graph.pointView();
    const QPointF start = eqPointPosition(first(), 2, view->plotRect());
    QMouseEvent press(QEvent::MouseButtonPress, start, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    for (double dx : {5.0, 40.0, 180.0}) {
        const QPointF at = start + QPointF(dx, -20);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        settle();
        same("drag step");
    }
    QMouseEvent release(QEvent::MouseButtonRelease, start, start, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    std::vector<RackEffect> rack = studio->rack();
    rack[0].values["b4f"] = 300; // under the selected band in the picture's order
    rack[0].values["b0g"] = -4;
    studio->setRack(rack);
    settle();
    same("another band");
    studio->setSelectedEQBand(5);
    settle();
    same("selection");
    graph.resize(420, 145);
    settle();
    same("size");
}

TEST_F(EQViews, CompactEQGridFieldsAndBindings) {
    const Uuid id = setEQ({{"bands", 3}, {"b0f", 600}, {"b1f", 60}, {"b2f", 1800}, {"b2t", 4}, {"b2g", 5}});
    CompactEQ compact(*studio, id);
    compact.resize(290, compact.sizeHint().height());
    show(compact);
    ASSERT_EQ(compact.bandButtons().size(), 3u);
    const std::vector<std::pair<int, QString>> grid = {
        {1, "Select EQ band 1"}, {0, "Select EQ band 2"}, {2, "Select EQ band 3"}};
    for (size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(compact.bandButtons()[i]->property("band").toInt(), grid[i].first);
        EXPECT_EQ(compact.bandButtons()[i]->accessibleName(), grid[i].second);
    }
    EXPECT_EQ(compact.control(0).field->accessibleName(), "Band 2 Frequency");
    EXPECT_EQ(compact.control(2).slider->accessibleName(), "Band 2 Q slider");
    EXPECT_EQ(compact.control(0).field->text(), "600");
    EXPECT_EQ(compact.control(1).field->text(), "0.00");

    // Choosing a band records nothing and makes the controls afresh.
    const int revision = studio->rackRevision();
    QLineEdit* before = compact.control(0).field;
    QTest::mouseClick(compact.bandButtons()[2], Qt::LeftButton);
    settle();
    EXPECT_EQ(studio->selectedEQBand(), 2);
    EXPECT_EQ(studio->rackRevision(), revision);
    EXPECT_NE(compact.control(0).field, before);
    EXPECT_FALSE(compact.control(1).box->isEnabled()) << "a high-pass has no gain";
    EXPECT_EQ(first().value("b2g"), 5) << "its gain stays stored";

    // Typed values: clamped, "abc" ignored, committed on Return only.
    studio->setSelectedEQBand(1);
    settle();
    EXPECT_TRUE(compact.control(1).box->isEnabled());
    const auto type = [&](int control, const QString& text) {
        QLineEdit* field = compact.control(control).field;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    type(0, "1800");
    EXPECT_EQ(first().values.at("b1f"), 1800) << "never clamped at the first digit";
    type(1, "-50");
    EXPECT_EQ(first().values.at("b1g"), -24);
    type(2, "0.05");
    EXPECT_EQ(first().values.at("b1q"), 0.2);
    type(0, "50000");
    EXPECT_EQ(first().values.at("b1f"), 20000);
    const int typed = studio->rackRevision();
    type(2, "abc");
    EXPECT_EQ(studio->rackRevision(), typed);
    EXPECT_EQ(compact.control(2).field->text(), "0.20");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    type(2, "1,5");
    EXPECT_EQ(first().values.at("b1q"), 1.5);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // A binding keeps its band; the slider's right end stores 20000.
    const DoubleBinding gain = compact.value("g");
    studio->setSelectedEQBand(0);
    gain.set(3);
    EXPECT_EQ(first().values.at("b1g"), 3);
    settle();
    emit compact.control(0).slider->moved(compact.control(0).slider->upper());
    EXPECT_DOUBLE_EQ(first().values.at("b0f"), 20000);
}

TEST_F(EQViews, CompactEQResetAndFallbacks) {
    ParameterValues values = {{"bands", 10}, {"b9f", 4000}, {"b9g", 6}, {"b9q", 3}, {"b9t", 2}, {"b9e", 0}};
    const Uuid id = setEQ(values);
    studio->setSelectedEQBand(9);
    CompactEQ compact(*studio, id);
    compact.reset();
    EXPECT_NEAR(first().value("b9f"), 57.9, 0.05);
    EXPECT_EQ(first().value("b9g"), 0);
    EXPECT_EQ(first().value("b9q"), 1);
    EXPECT_EQ(first().value("b9t"), 0);
    EXPECT_EQ(first().value("b9e"), 0) << "enabled is left alone";

    // Selections beyond the range edit the last and the first band.
    studio->setSelectedEQBand(40);
    EXPECT_EQ(compact.band(), 9);
    studio->setSelectedEQBand(-4);
    EXPECT_EQ(compact.band(), 0);

    // The slot leaves the rack: defaults shown, writes dropped, band buttons still select.
    studio->setRack({});
    settle();
    EXPECT_EQ(compact.bandButtons().size(), 8u);
    EXPECT_EQ(compact.value("f").get(), 60);
    EXPECT_EQ(compact.value("q").get(), 1);
    const int revision = studio->rackRevision();
    compact.value("g").set(5);
    EXPECT_EQ(studio->rackRevision(), revision);
    QTest::mouseClick(compact.bandButtons()[3], Qt::LeftButton);
    EXPECT_EQ(studio->selectedEQBand(), compact.bandButtons()[3]->property("band").toInt());

    // No bands: the graph, switches, ruler and add row only.
    const Uuid empty = setEQ({{"bands", 0}});
    CompactEQ bare(*studio, empty);
    EXPECT_FALSE(bare.bandEditor());
    EXPECT_TRUE(bare.bandButtons().empty());
}

TEST_F(EQViews, TypePickerItemsAndHoverTexts) {
    const Uuid id = setEQ({});
    EQTypePicker picker(DetachedEQControls::value(*studio, id, 0, 't'));
    ASSERT_EQ(picker.count(), 11);
    EXPECT_EQ(picker.accessibleName(), "EQ filter type");
    EXPECT_EQ(picker.itemText(5), "LPF · 12 dB/oct");
    EXPECT_EQ(picker.itemText(6), "Off");
    EXPECT_EQ(picker.itemData(6, Qt::ToolTipRole).toString(),
              "Bypass this point while keeping its settings.");
    EXPECT_EQ(picker.itemData(9, Qt::ToolTipRole).toString(),
              "High-pass attenuates frequencies below the cutoff. The dB/oct value is attenuation per octave "
              "beyond cutoff; higher values are steeper.");
    EXPECT_EQ(EQTypePicker::explanation(12), EQTypePicker::explanation(10));
    emit picker.activated(7);
    EXPECT_EQ(first().values.at("b0t"), 7);
    EXPECT_EQ(picker.currentIndex(), 7);
}

TEST_F(EQViews, DetachedCardsFollowFrequencyOrder) {
    const Uuid id = setEQ({{"bands", 3}, {"b0f", 8000}, {"b1f", 120}, {"b2f", 1500}, {"b0t", 3}});
    studio->setSelectedEQBand(2);
    DetachedEQControls controls(*studio, id, studio->rackViewUpdates());
    controls.resize(600, controls.sizeHint().height());
    show(controls);
    std::vector<EQBandCard*> cards = controls.cards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0]->band(), 1);
    EXPECT_EQ(cards[1]->band(), 2);
    EXPECT_EQ(cards[2]->band(), 0);
    EXPECT_EQ(cards[0]->badge()->text(), "1");
    EXPECT_EQ(controls.card(0)->frequencySlider()->accessibleName(), "Band 3 frequency slider");
    EXPECT_FALSE(controls.card(0)->gainRow()->isEnabled()) << "a notch has no gain";
    EXPECT_TRUE(controls.card(1)->gainRow()->isEnabled());

    // Badges by sampled pixels: the selected one opaque, the others at 0.35.
    const QImage picture = pictures::grab(controls, panel(), "eq-detached-three");
    const auto badgePixel = [&](EQBandCard* card) {
        return picture.pixelColor(card->badge()->mapTo(&controls, QPoint(3, 3)));
    };
    EXPECT_TRUE(pictures::near(badgePixel(controls.card(2)), bandColor(2), 6));
    const QColor dimmed = badgePixel(controls.card(1));
    EXPECT_FALSE(pictures::near(dimmed, bandColor(1), 20));

    // Typed values are clamped through the binding.
    const auto type = [&](QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    type(controls.card(1)->gainField(), "30");
    EXPECT_EQ(first().values.at("b1g"), 24);
    type(controls.card(1)->qField(), "0.1");
    EXPECT_EQ(first().values.at("b1q"), 0.2);

    // The middle of the frequency slider writes about 632.5 Hz; a band passing its neighbour moves
    // its card, the same widget.
    EQBandCard* moving = controls.card(1);
    controls.frequencySlider(1).set((std::log10(20.0) + std::log10(20000.0)) / 2);
    EXPECT_NEAR(first().value("b1f"), 632.5, 0.1);
    controls.value(1, 'f').set(10000);
    settle();
    cards = controls.cards();
    EXPECT_EQ(cards.back(), moving);
    EXPECT_EQ(controls.card(1), moving);
    EXPECT_EQ(moving->badge()->text(), "3");
    EXPECT_EQ(moving->frequencyLabel()->text(), "10000 Hz");
}

TEST_F(EQViews, DetachedSliderDragIsOneStepAndZeroBandsShowNoCards) {
    const Uuid id = setEQ({{"bands", 1}, {"b0f", 100}});
    DetachedEQControls controls(*studio, id, studio->rackViewUpdates());
    controls.resize(600, controls.sizeHint().height());
    show(controls);
    ParameterSlider* slider = controls.card(0)->gainSlider();
    QWindow* window = controls.windowHandle();
    const auto at = [&](double fraction) {
        return slider->mapTo(&controls,
                             QPoint(int(6 + fraction * (slider->width() - 12)), slider->height() / 2));
    };
    wait(1000);
    QTest::mousePress(window, Qt::LeftButton, {}, at(0.5));
    for (double f : {0.6, 0.7, 0.75})
        QTest::mouseMove(window, at(f));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(0.75));
    settle();
    EXPECT_NEAR(first().value("b0g"), 12, 0.5);
    studio->undo();
    settle();
    EXPECT_EQ(first().value("b0g"), 0) << "one step took back the whole drag";

    const Uuid empty = setEQ({{"bands", 0}});
    DetachedEQControls none(*studio, empty, studio->rackViewUpdates());
    EXPECT_TRUE(none.cards().empty());
}

TEST_F(EQViews, BackdropTracesAndSpectrumControls) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    model.setRate(48000);
    model.setSize(4096);
    std::vector<float> after(2049, -48), before(2049, -24), peaks(2049, -12);
    model.setAfter(after);
    model.setBefore(before);
    model.setPeaks(peaks);
    model.setShowBefore(true);
    model.setShowPeaks(true);
    EQSpectrumBackdrop backdrop(&model);
    backdrop.resize(600, 96);
    // The backdrop has no background of its own: drawn over the graph's canvas.
    const auto draw = [&](const char* name) {
        QImage image(600, 96, QImage::Format_RGB32);
        image.fill(canvasColor());
        QPainter painter(&image);
        backdrop.paintTraces(painter, QSizeF(600, 96));
        painter.end();
        image.save(
            QString::fromStdString(tq::testsupport::reviewDir() + "/%1.png").arg(QString::fromUtf8(name)));
        return image;
    };
    QImage picture = draw("eq-backdrop-traces");
    // Floor -96, ceiling 0: -48 dB at y 48, -24 at 24, -12 at 12; before orange, peaks white, after accent.
    const auto at = [&](int y) { return picture.pixelColor(300, y); };
    // A one-point line on a whole coordinate covers two rows by half.
    const QColor beforeLine = at(23).red() > at(24).red() ? at(23) : at(24);
    EXPECT_GT(beforeLine.red(), canvasColor().red() + 40) << "the before trace in orange";
    EXPECT_GT(beforeLine.red(), beforeLine.green());
    EXPECT_GT(at(12).lightness(), canvasColor().lightness() + 15);
    EXPECT_GT(at(48).green(), at(48).red() + 20) << "the after trace in the accent";
    EXPECT_GT(at(70).green(), canvasColor().green()) << "filled under the after trace";

    // The after trace is drawn over the before trace.
    model.setAfter(before);
    const QImage stacked = draw("eq-backdrop-stacked");
    const QColor top = stacked.pixelColor(300, 23).green() > stacked.pixelColor(300, 24).green()
                           ? stacked.pixelColor(300, 23)
                           : stacked.pixelColor(300, 24);
    EXPECT_GT(top.green(), top.red()) << "accent over orange";

    // A cleared model draws flat at the floor.
    model.clear();
    model.setShowBefore(false);
    model.setShowPeaks(false);
    picture = draw("eq-backdrop-cleared");
    EXPECT_GT(picture.pixelColor(300, 95).green(), canvasColor().green() + 20);
    EXPECT_TRUE(pictures::near(picture.pixelColor(300, 40), canvasColor(), 3));

    EQSpectrumControls controls(&model);
    EXPECT_EQ(controls.rangeLabel()->text(), "Spectrum -96…0 dBFS");
    EXPECT_EQ(controls.freezeButton()->text(), "Freeze");
    QTest::mouseClick(controls.freezeButton(), Qt::LeftButton);
    EXPECT_TRUE(model.frozen());
    EXPECT_EQ(controls.stateReadout()->text(), "FROZEN");
    EXPECT_EQ(controls.freezeButton()->text(), "Resume");
    QTest::mouseClick(controls.beforeSwitch(), Qt::LeftButton);
    EXPECT_TRUE(model.showBefore());
    EXPECT_TRUE(backdrop.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A spectrum with a few peaks, as a tick of live playback would leave it.
std::vector<float> liveLikeSpectrum(int size, double rate) {
    std::vector<float> bins(size_t(size / 2 + 1));
    for (size_t k = 0; k < bins.size(); ++k) {
        const double f = std::max(1.0, k * rate / size);
        double level = -30 - 12 * std::log10(f / 100);
        for (double peak : {110.0, 440.0, 2500.0, 7000.0})
            level = std::max(level, -14 - 600 * std::pow(std::log10(f / peak), 2));
        bins[k] = float(level);
    }
    return bins;
}

TEST_F(EQViews, Renders) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    model.setRate(48000);
    model.setSize(32768);
    model.setAfter(liveLikeSpectrum(32768, 48000));
    model.setBefore(liveLikeSpectrum(32768, 48000));
    model.setRunning(true);
    ParameterValues twenty = {{"bands", 20}};
    for (int i = 0; i < 20; ++i) {
        twenty[bandKey(i, 'g')] = 9 * std::sin(i * 1.3);
        twenty[bandKey(i, 'q')] = 1.5;
    }
    twenty["b6t"] = 9;
    twenty["b7t"] = 10;
    twenty["b3e"] = 0;
    const Uuid id = setEQ(twenty);
    studio->setSelectedEQBand(2);

    ParametricGraph graph(*studio, id, studio->rackViewUpdates());
    graph.resize(600, 180);
    show(graph);
    pictures::grab(graph, panel(), "eq-graph-20-bands");

    DetachedEQControls detached(*studio, id, studio->rackViewUpdates());
    detached.resize(600, detached.sizeHint().height());
    show(detached);
    pictures::grab(detached, panel(), "eq-detached-20-bands");

    const Uuid small = setEQ({{"b0g", 6}, {"b2g", -4}, {"b5t", 1}, {"b5g", 5}});
    studio->setSelectedEQBand(0);
    CompactEQ compact(*studio, small);
    compact.resize(290, compact.sizeHint().height());
    show(compact);
    pictures::grab(compact, panel(), "eq-compact-290");
}

} // namespace
