// The loudness console in the real main window: at the window's default size every column shows
// whole without the sideways bar, the quick gain column included, and the narrower plot gives its
// header's and footer's texts lines of their own; with room to spare the columns keep their full
// widths and the plot its one-line header and footer; at the smallest size the bar brings the last
// column whole into view.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/loudness/views/DecimalField.hpp"
#include "main/loudness/views/LoudnessChangePlot.hpp"
#include "main/loudness/views/LoudnessConsole.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QFontMetricsF>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq {
namespace {

QRect inWindow(QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Whole inside every view that holds it, the columns' viewport and the window included.
void expectWhole(QWidget* control, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(control && control->isVisible());
    const QRect box = inWindow(control);
    EXPECT_TRUE(control->window()->rect().contains(box)) << "outside the window";
    for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        EXPECT_TRUE(inWindow(up).contains(box))
            << "cut by " << up->metaObject()->className() << " \"" << up->accessibleName().toStdString()
            << "\": " << box.right() << " past " << inWindow(up).right();
}

struct ConsoleInWindow {
    explicit ConsoleInWindow(QSize size) : w(size) {
        w.tools.setTab(QStringLiteral("Loudness"));
        for (int i = 0; i < 6; ++i)
            QTest::qWait(10);
        console = w.root->findChild<LoudnessConsole*>();
        if (console)
            for (QScrollArea* area : console->findChildren<QScrollArea*>())
                if (area->accessibleName() == QLatin1String("Loudness targets and meters")) columns = area;
    }
    // Measures the file with only gain to apply, so the plot shows the projected change.
    void measureWithProjection() {
        w.studio->setProtectLoudnessTruePeak(false);
        w.studio->setRemoveDC(false);
        w.studio->setLimitPeaks(false);
        console->measureButton()->click();
        ASSERT_TRUE(windowtest::waitUntil([&] { return !w.studio->busy() && w.studio->report(); }, 120));
        QCoreApplication::processEvents();
    }
    // The five columns, left to right.
    std::vector<QWidget*> columnViews() const {
        QWidget* content = columns->widget();
        return {console->measureButton()->parentWidget(), console->targetField()->parentWidget(),
                console->plot(), console->metersColumn(), console->gainField()->parentWidget(),
                content};
    }
    std::vector<std::pair<QWidget*, const char*>> controls() const {
        return {{console->measureButton(), "Measure now"},  {console->targetField(), "Target"},
                {console->ceilingField(), "Sample ceiling"}, {console->undoButton(), "Undo"},
                {console->plot(), "plot"},                   {console->metersColumn(), "meters"},
                {console->gainField(), "Gain"},              {console->gainSlider(), "Gain slider"},
                {console->applyGainButton(), "Apply gain"}};
    }

    windowtest::SharedModelsWindow w;
    LoudnessConsole* console = nullptr;
    QScrollArea* columns = nullptr;
};

TEST(LoudnessConsoleWindow, AtTheDefaultSizeEveryColumnShowsWholeWithoutScrolling) {
    ConsoleInWindow c(QSize(1420, 910));
    ASSERT_TRUE(c.console && c.columns);
    EXPECT_EQ(c.columns->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(c.columns->horizontalScrollBar()->isVisible());
    for (const auto& [control, name] : c.controls())
        expectWhole(control, name);
    // The measure column keeps its width (its three readings fill it); the plot gives way, no
    // further than its least width.
    EXPECT_EQ(c.console->measureButton()->parentWidget()->width(), 255);
    EXPECT_GE(c.console->plot()->width(), 360);
    EXPECT_LT(c.console->plot()->width(), 460);
    EXPECT_GE(c.console->gainField()->parentWidget()->width(), 100);
    // The narrower plot gives its footer's right text a line of its own, where it shows whole.
    LoudnessChangePlot* plot = c.console->plot();
    EXPECT_EQ(plot->footerLines(), 2);
    EXPECT_LE(0.75 * QFontMetricsF(systemFont(8)).horizontalAdvance(plot->footerRight()), plot->width() - 12);
    c.w.save(QStringLiteral("loudness-console-default-size.png"));

    // Measured, with a gain-only projection: the proposal and the mode label both show whole, the
    // label on a line of its own.
    c.measureWithProjection();
    ASSERT_TRUE(plot->projectedGain());
    EXPECT_EQ(plot->headerLines(), 2);
    EXPECT_LE(0.8 * QFontMetricsF(systemFont(9)).horizontalAdvance(plot->modeLabel()), plot->width() - 12);
    expectWhole(c.console->gainField(), "Gain, measured");
}

TEST(LoudnessConsoleWindow, WithRoomTheColumnsKeepTheirFullWidths) {
    ConsoleInWindow c(QSize(1800, 910));
    ASSERT_TRUE(c.console && c.columns);
    const std::vector<QWidget*> views = c.columnViews();
    const int widths[] = {255, 380, 460, 270, 140};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(views[i]->width(), widths[i]) << "column " << i;
    EXPECT_EQ(c.console->plot()->height(), 190);
    EXPECT_EQ(c.console->plot()->footerLines(), 1);
    c.measureWithProjection();
    ASSERT_TRUE(c.console->plot()->projectedGain());
    EXPECT_EQ(c.console->plot()->headerLines(), 1);
    for (const auto& [control, name] : c.controls())
        expectWhole(control, name);
}

TEST(LoudnessConsoleWindow, AtTheSmallestSizeTheBarBringsQuickGainWholeIntoView) {
    ConsoleInWindow c(QSize(1080, 800));
    ASSERT_TRUE(c.console && c.columns);
    QScrollBar* bar = c.columns->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    for (QWidget* control : {static_cast<QWidget*>(c.console->gainField()),
                             static_cast<QWidget*>(c.console->gainSlider()),
                             static_cast<QWidget*>(c.console->applyGainButton())})
        expectWhole(control, control->accessibleName().toUtf8().constData());
}

} // namespace
} // namespace tq
