// The panel kit's segmented picker, stable readout and adaptive column grid.
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/SegmentedPicker.hpp"
#include "main/workspace/views/StableReadout.hpp"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tq {
namespace {

TEST(SegmentedPicker, AClickOrAnArrowChoosesAndSettingItDoesNotAnnounce) {
    SegmentedPicker picker(QStringLiteral("Window"), {"Hann", "Hamming", "Blackman"});
    picker.resize(picker.sizeHint());
    QSignalSpy chosen(&picker, &SegmentedPicker::chosen);
    EXPECT_EQ(picker.current(), -1);
    EXPECT_EQ(picker.accessibleName(), "Window");
    picker.setCurrent(1);
    EXPECT_EQ(chosen.count(), 0);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(2).center().toPoint());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 2);
    EXPECT_EQ(picker.current(), 2);
    QTest::keyClick(&picker, Qt::Key_Right); // already the last: chosen again, stays
    QTest::keyClick(&picker, Qt::Key_Left);
    EXPECT_EQ(picker.current(), 1);
    picker.setCurrent(7);
    EXPECT_EQ(picker.current(), -1);
    // Every choice's text fits its segment at the picker's own size.
    const QFontMetricsF metrics(picker.font());
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(metrics.horizontalAdvance(picker.choices()[i]), picker.segmentRect(i).width());
}

TEST(StableReadout, KeepsItsWidthAndShrinksToThreeQuartersAtMost) {
    const QFont font = monospacedDigitFont(12);
    StableReadout readout(QStringLiteral("LIVE"), 48, Qt::AlignRight, font, Qt::white);
    EXPECT_EQ(readout.width(), 48);
    EXPECT_EQ(readout.shownFont().pixelSize(), font.pixelSize());
    readout.setText(QStringLiteral("Resolution 11.72 Hz · window 85 ms"));
    EXPECT_EQ(readout.width(), 48);
    EXPECT_GE(readout.shownFont().pixelSize(), int(font.pixelSize() * StableReadout::leastScale));
    EXPECT_LT(readout.shownFont().pixelSize(), font.pixelSize());
    EXPECT_EQ(readout.accessibleName(), readout.text());
}

TEST(AdaptiveColumnGrid, FitsAsManyColumnsAsTheWidthAllowsAndFollowsItsHeight) {
    QWidget host;
    auto* grid = new AdaptiveColumnGrid(240, 8, &host);
    for (int i = 0; i < 6; ++i) {
        auto* item = new QWidget;
        item->setFixedHeight(30);
        grid->addWidget(item);
    }
    EXPECT_EQ(grid->columns(100), 1);
    EXPECT_EQ(grid->columns(487), 1);
    EXPECT_EQ(grid->columns(488), 2);
    EXPECT_EQ(grid->columns(1066), 4);
    EXPECT_EQ(grid->heightForWidth(240), 6 * 30 + 5 * 8);
    EXPECT_EQ(grid->heightForWidth(1066), 2 * 30 + 8);
    grid->setGeometry(QRect(0, 0, 1066, 68));
    EXPECT_EQ(grid->itemAt(4)->geometry().topLeft(), QPoint(0, 38));
    EXPECT_EQ(grid->itemAt(1)->geometry().left(), (1066 - 3 * 8) / 4 + 8);
}

} // namespace
} // namespace tq
