// The sidebar divider driven with QTest: drag, keys, double-click and its accessible texts.
#include "main/workspace/views/SidebarDivider.hpp"
#include "main/workspace/SidebarSizing.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include "Pictures.hpp"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using Heights = std::vector<double>;

namespace {

class Divider : public ::testing::Test {
  protected:
    void SetUp() override {
        divider.resize(200, tq::SidebarDivider::stripHeight);
        divider.setSizes(sizes);
        divider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&divider));
    }
    std::optional<Heights> stored() const { return preferences.value().sidebarHeights; }

    tq::WorkspaceTools tools{nullptr};
    tq::WorkspacePreferences preferences{nullptr, &tools};
    tq::SidebarDivider divider{0, nullptr, &preferences};
    Heights sizes{180, 280, 140};
};

TEST_F(Divider, DragMovesTheBoundaryFromWhereTheDragStarted) {
    const QPoint centre(100, 5);
    QTest::mousePress(&divider, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(&divider, centre + QPoint(0, 30));
    EXPECT_EQ(stored(), (Heights{210, 250, 140}));
    divider.setSizes(*stored()); // the owner's next layout pass
    QTest::mouseMove(&divider, centre + QPoint(0, 500));
    EXPECT_EQ(stored(), (Heights{350, 110, 140}));
    QTest::mouseRelease(&divider, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, 500));

    tq::SidebarDivider lower(1, nullptr, &preferences);
    EXPECT_EQ(tq::SidebarDivider::dividerName(1), "Edit / Process and History");
    EXPECT_EQ(lower.height(), 10);
}

TEST_F(Divider, ArrowKeysMoveByTwentyAndDoubleClickResets) {
    divider.setFocus();
    QTest::keyClick(&divider, Qt::Key_Down);
    EXPECT_EQ(stored(), (Heights{200, 260, 140}));
    QTest::keyClick(&divider, Qt::Key_Up);
    EXPECT_EQ(stored(), (Heights{160, 300, 140}));
    QTest::keyClick(&divider, Qt::Key_Left);
    EXPECT_EQ(stored(), (Heights{160, 300, 140}));
    QTest::mouseDClick(&divider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_FALSE(stored());
    EXPECT_EQ(tq::SidebarSizing::fit(600, stored()), (Heights{180, 280, 140}));
}

TEST_F(Divider, IsOneAdjustableAccessibleElement) {
    divider.setSizes({180.9, 279.1, 140});
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&divider);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name), "Resize Files and Edit / Process");
    EXPECT_EQ(element->text(QAccessible::Value), "180 points above, 279 below");
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_TRUE(
        element->text(QAccessible::Description).startsWith("Drag to resize Files and Edit / Process. "));
    ASSERT_TRUE(element->actionInterface());
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(stored(), (Heights{200.9, 259.1, 140}));
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(stored(), (Heights{160.9, 299.1, 140}));

    const QImage image = pictures::grab(divider, QColor(20, 24, 28), "sidebar-divider");
    // The grip: a 34 × 3 capsule in the centre.
    EXPECT_NE(image.pixelColor(100, 5), QColor(20, 24, 28));
    EXPECT_EQ(image.pixelColor(100, 1), QColor(20, 24, 28));
    EXPECT_EQ(image.pixelColor(60, 5), QColor(20, 24, 28));
}

} // namespace
