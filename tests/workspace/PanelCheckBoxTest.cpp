// The panels' drawn check box: its box in the accent when on, on the canvas when off, at 45 % when
// disabled; a click anywhere on it (label included) toggles it.
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/ThemeColors.hpp"

#include "Pictures.hpp"

#include <QTest>

namespace {

TEST(PanelCheckBox, DrawsItsStateAndTogglesFromTheLabel) {
    const QColor back = tq::workspaceColor();
    tq::PanelCheckBox box(QStringLiteral("Show waveform overview"));
    box.resize(box.sizeHint());
    const int middle = box.height() / 2;
    // Beside the tick, inside the box's border.
    const QPoint fill(3, middle - 4);
    EXPECT_TRUE(
        pictures::near(pictures::grab(box, back, "panel-check-off").pixelColor(fill), tq::canvasColor()));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 4, middle));
    EXPECT_TRUE(box.isChecked()) << "the label is part of the hit area";
    EXPECT_TRUE(pictures::near(pictures::grab(box, back, "panel-check-on").pixelColor(fill), tq::accent()));
    box.setEnabled(false);
    EXPECT_TRUE(pictures::near(pictures::grab(box, back, "panel-check-disabled").pixelColor(fill),
                               pictures::over(tq::accent(), 0.45, back)));
}

} // namespace
