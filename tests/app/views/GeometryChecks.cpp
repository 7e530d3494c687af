#include "tests/app/views/GeometryChecks.hpp"

#include "main/app/views/LibraryPane.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/studio/Studio.hpp"
#include "tests/app/views/MainWindowFixture.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace tq::geometry {

namespace {

// Whether `widget` is the viewport of a scroll area, and which.
QAbstractScrollArea* areaOfViewport(QWidget* widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

// Whether a shown widget carries text a user reads or a control a user works: labels with text,
// buttons, fields, pickers and sliders (a scroll bar is the scroll area's own), and the drawn
// controls that answer as a button, a reading or a slider.
bool carriesText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return !label->text().isEmpty();
    if (qobject_cast<QScrollBar*>(widget)) return false;
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractSlider*>(widget))
        return true;
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
    if (!access) return false;
    const QAccessible::Role role = access->role();
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
           role == QAccessible::StaticText || role == QAccessible::Slider || role == QAccessible::SpinBox;
}

// Whether a sideways row without bars (the editing strip, the channel buttons) moves when a mouse
// wheel is turned down over it: its only way to bring the rest in view. The row is put back.
bool wheelScrollsSideways(QAbstractScrollArea* area) {
    QScrollBar* bar = area->horizontalScrollBar();
    if (bar->maximum() == 0) return false;
    const int before = bar->value();
    bar->setValue(bar->minimum());
    const QPointF at(2, 2);
    QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &wheel);
    const bool moved = bar->value() > bar->minimum();
    bar->setValue(before);
    return moved;
}

} // namespace

void settleLayout() {
    // Layout requests travel up one level per turn of the loop: let them all arrive.
    for (int i = 0; i < 6; ++i)
        QTest::qWait(10);
}

QRect boxInWindow(QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

QString describeWidget(QWidget* widget) {
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) name = button->text();
    if (name.isEmpty())
        if (auto* label = qobject_cast<QLabel*>(widget)) name = label->text().left(40);
    // An unnamed view is known by the nearest named view that holds it.
    for (QWidget* up = widget->parentWidget(); name.isEmpty() && up; up = up->parentWidget())
        if (!up->accessibleName().isEmpty()) name = QStringLiteral("in ") + up->accessibleName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

bool isUserControl(QWidget* widget) {
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) ||
           qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
           qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QLineEdit*>(widget);
}

QWidget* shownControl(QWidget* scope, const QString& name) {
    const QList<QWidget*> all = scope->findChildren<QWidget*>();
    for (QWidget* widget : all)
        if (widget->isVisible() && widget->accessibleName() == name) return widget;
    for (QWidget* widget : all) {
        if (!widget->isVisible()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->text() == name)
            return button;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text() == name) return label;
    }
    return nullptr;
}

bool clickShown(QWidget* scope, const QString& name) {
    QWidget* control = shownControl(scope, name);
    if (!control) {
        ADD_FAILURE() << name.toStdString() << " is not shown";
        return false;
    }
    QTest::mouseClick(control, Qt::LeftButton);
    settleLayout();
    return true;
}

void pressSidebarTool(QWidget* root, const char* name) {
    auto* sidebar = root->findChild<SidebarTools*>();
    QPushButton* button = sidebar ? sidebar->button(QString::fromUtf8(name)) : nullptr;
    ASSERT_TRUE(button) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
    settleLayout();
}

bool showRenderedComparison(QWidget* dock, Studio& studio) {
    DirectEffectsModel::shared().setSplit(true);
    settleLayout();
    if (!clickShown(dock, QStringLiteral("Render"))) return false;
    return windowtest::waitUntil([&] { return !DirectEffectsModel::shared().working() && !studio.busy(); },
                                 120);
}

void expectInReach(QWidget* control) {
    SCOPED_TRACE(describeWidget(control).toStdString());
    const QRect box = boxInWindow(control);
    EXPECT_GE(box.height(), 14);
    // A button shows its whole label.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty()) {
        EXPECT_GE(box.width(), button->minimumSizeHint().width()) << "label cut";
    }
    EXPECT_TRUE(control->window()->rect().contains(box)) << "outside the window";
    for (QWidget* up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        EXPECT_TRUE(boxInWindow(up).contains(box)) << "cut by " << describeWidget(up).toStdString();
    for (QObject* other : control->parentWidget()->children()) {
        auto* sibling = qobject_cast<QWidget*>(other);
        if (!sibling || sibling == control || !sibling->isVisible() || sibling->isWindow() ||
            !isUserControl(sibling))
            continue;
        EXPECT_FALSE(box.intersects(boxInWindow(sibling)))
            << "over " << describeWidget(sibling).toStdString();
    }
}

bool hasBars(QAbstractScrollArea* area) {
    return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
           area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void expectNoNestedScrolling(QWidget* window) {
    for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible() || !hasBars(area)) continue;
        // The effects dock's chain list gives way to its least height, its rows scrolling, before
        // the right pane scrolls; a wheel at either end of its rows passes on to the pane.
        if (area->accessibleName() == QLatin1String("Effect chain") && area->height() <= 45) continue;
        for (QWidget* up = area->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
            if (auto* outer = qobject_cast<QAbstractScrollArea*>(up); outer && hasBars(outer)) {
                QStringList chain;
                for (QWidget* link = area->parentWidget(); link != up; link = link->parentWidget())
                    chain << QString::fromLatin1(link->metaObject()->className());
                ADD_FAILURE() << describeWidget(area).toStdString() << " scrolls inside "
                              << describeWidget(up).toStdString() << " through "
                              << chain.join(" < ").toStdString();
            }
    }
}

void expectNothingCut(QWidget* scope) {
    // A bar shows only where there is something to scroll: a bar that moves nothing takes room from
    // what it would scroll.
    for (QAbstractScrollArea* area : scope->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible()) continue;
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            EXPECT_FALSE(bar->isVisible() && bar->maximum() == 0)
                << describeWidget(area).toStdString() << " shows a "
                << (bar->orientation() == Qt::Horizontal ? "sideways" : "vertical")
                << " bar with nothing to scroll";
    }
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || !carriesText(widget)) continue;
        // Parts of a composite control (a spin box's field, a picker's list) are the control's own.
        bool inner = false;
        for (QWidget* up = widget->parentWidget(); up && up != scope && !inner; up = up->parentWidget())
            inner = qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QComboBox*>(up);
        if (inner) continue;
        const std::string who = describeWidget(widget).toStdString();
        QRect shown = boxInWindow(widget);
        for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            const QRect holder = boxInWindow(up);
            if (QAbstractScrollArea* area = areaOfViewport(up)) {
                // Cut by a viewport: fine along an axis the area scrolls with a bar the user sees.
                const auto scrolls = [](QScrollBar* bar) { return bar->isVisible() && bar->maximum() > 0; };
                if (shown.left() < holder.left() || shown.right() > holder.right()) {
                    const bool barless = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                         area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
                    EXPECT_TRUE(scrolls(area->horizontalScrollBar()) ||
                                (barless && wheelScrollsSideways(area)))
                        << who << " is cut sideways by " << describeWidget(area).toStdString()
                        << ", which shows no sideways bar and no wheel moves";
                }
                if (shown.top() < holder.top() || shown.bottom() > holder.bottom()) {
                    EXPECT_TRUE(scrolls(area->verticalScrollBar()))
                        << who << " is cut by " << describeWidget(area).toStdString()
                        << ", which shows no vertical bar";
                }
                shown &= holder;
                if (shown.isEmpty()) break; // scrolled out of view
                continue;
            }
            EXPECT_TRUE(holder.contains(shown)) << who << " is cut by " << describeWidget(up).toStdString();
            shown &= holder;
        }
        if (shown.isEmpty()) continue;
        EXPECT_TRUE(widget->window()->rect().contains(shown)) << who << " lies outside the window";
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->wordWrap()) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width())
                    << who << " is too narrow for its text";
            } else if (label->hasHeightForWidth()) {
                EXPECT_GE(label->height() + 1, label->heightForWidth(label->width()))
                    << who << " is too low for its lines";
            }
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << who << " is too narrow for its label";
        }
        for (QObject* other : widget->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(other);
            if (!sibling || sibling <= widget || !sibling->isVisible() || sibling->isWindow() ||
                !carriesText(sibling))
                continue;
            EXPECT_FALSE(widget->geometry().intersects(sibling->geometry()))
                << who << " lies over " << describeWidget(sibling).toStdString();
        }
    }
}

} // namespace tq::geometry
