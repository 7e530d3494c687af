// The listening controls and the shortcut reference, offscreen: titles, symbols, what the controls
// do to Studio, the compact grid's column order, and renders to <build>/review/ for a look.
#include "StudioFixture.hpp"
#include "main/studio/views/ListeningControls.hpp"
#include "main/studio/views/ShortcutReference.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/support/TestPaths.hpp"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <set>

using namespace tq;

namespace {

// Renders the view as a panel shows it: on the panel colour.
void saveReview(QWidget& widget, const QString& name) {
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(panel());
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    image.save(QString::fromStdString(tq::testsupport::reviewDir() + "/") + name);
}

} // namespace

class ListeningViews : public StudioFixture {};

TEST_F(ListeningViews, SpeedTitlesAndChoices) {
    ListeningControls controls(*studio);
    for (const auto& [speed, title] : std::vector<std::pair<double, QString>>{{1, "Speed 1×"},
                                                                              {0.75, "Speed 0.75×"},
                                                                              {2, "Speed 2×"},
                                                                              {1.25, "Speed 1.25×"},
                                                                              {0.5, "Speed 0.5×"}}) {
        studio->setPlaybackSpeed(speed);
        EXPECT_EQ(controls.speedMenu()->text(), title);
    }
    QStringList offered;
    for (QAction* action : controls.speedMenu()->menu()->actions())
        offered << action->text();
    EXPECT_EQ(offered, (QStringList{"0.5×", "0.75×", "1×", "1.25×", "1.5×", "2×"}));
    controls.speedMenu()->menu()->actions()[4]->trigger();
    EXPECT_EQ(studio->playbackSpeed(), 1.5);
}

TEST_F(ListeningViews, VolumeSymbolAndSlider) {
    ListeningControls controls(*studio);
    studio->setListeningVolume(0);
    EXPECT_EQ(controls.volumeIcon()->property("symbol").toString(), "speaker.slash");
    studio->setListeningVolume(0.001);
    EXPECT_EQ(controls.volumeIcon()->property("symbol").toString(), "speaker.wave.2");
    controls.volumeSlider()->setValue(250);
    EXPECT_DOUBLE_EQ(studio->listeningVolume(), 0.25);
    EXPECT_EQ(controls.volumeSlider()->accessibleName(), "Listening volume");
}

TEST_F(ListeningViews, EdgeButtonsGoToTheRange) {
    open(clip(1, 4000, 0.1f, 1000));
    ListeningControls controls(*studio);
    controls.resize(420, 25);
    controls.show();
    auto buttons = controls.findChildren<QToolButton*>();
    QToolButton* start = nullptr;
    QToolButton* end = nullptr;
    for (QToolButton* b : buttons) {
        if (b->property("symbol") == "backward.end") start = b;
        if (b->property("symbol") == "forward.end") end = b;
    }
    ASSERT_TRUE(start && end);
    QTest::mouseClick(end, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(studio->playhead(), 4.0);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(studio->playhead(), 0.0);
    studio->setSelection(TimeRange{1, 2});
    QTest::mouseClick(end, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(studio->playhead(), 2.0);
    EXPECT_EQ(end->accessibleName(), "Go to selection end (Ctrl+→)");
    saveReview(controls, "listening-controls.png");
}

TEST_F(ListeningViews, CompactGridFillsColumnByColumn) {
    const auto& rows = ShortcutReference::editingShortcuts();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[21].second, "= / −");
    ShortcutReference reference(rows, true);
    reference.resize(900, 230);
    reference.show();
    QCoreApplication::processEvents();
    std::set<int> columns;
    for (int i = 0; i < 25; ++i) {
        const QPoint at = reference.cell(i)->pos();
        columns.insert(at.x());
        EXPECT_EQ(at.y(), reference.cell(i % 6)->pos().y()) << i;
        EXPECT_EQ(reference.cell(i)->width(), 380);
        if (i >= 6) {
            EXPECT_GT(at.x(), reference.cell(i - 6)->pos().x()) << i;
        }
    }
    EXPECT_EQ(columns.size(), 5u);
    saveReview(reference, "shortcuts-compact.png");
}

TEST_F(ListeningViews, PageOnThePanelColour) {
    ShortcutReference reference(ShortcutReference::editingShortcuts(), false);
    reference.resize(650, 1000);
    reference.show();
    QCoreApplication::processEvents();
    const QImage image = reference.grab().toImage();
    EXPECT_EQ(image.pixelColor(3, 3).rgb(), panel().rgb());
    EXPECT_GE(reference.minimumWidth(), 650);
    saveReview(reference, "shortcuts-page.png");
}
