#include "main/workspace/views/SidebarDivider.hpp"

#include "main/workspace/SidebarSizing.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tq {

SidebarDivider::SidebarDivider(int boundary, QWidget* parent, WorkspacePreferences* preferences)
    : QWidget(parent), boundary_(boundary),
      preferences_(preferences ? preferences : &WorkspacePreferences::shared()),
      sizes_(SidebarSizing::fit(600, std::nullopt)) {
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SplitVCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Resize ") + dividerName(boundary));
    // One adjustable element: its value names both heights; increase and decrease move it as the
    // arrow keys do.
    AccessibleControl control;
    control.role = QAccessible::Splitter;
    control.value = [this] { return accessibleValue(); };
    control.actions = {
        {QAccessibleActionInterface::increaseAction(), [this] { adjust(SidebarDivider::step); }},
        {QAccessibleActionInterface::decreaseAction(), [this] { adjust(-SidebarDivider::step); }}};
    describeAccessible(this, std::move(control));
    definition(this,
               QStringLiteral("Drag to resize %1. Arrow keys adjust a focused divider. Double-click to reset "
                              "all three panels.")
                   .arg(dividerName(boundary)));
}

QString SidebarDivider::dividerName(int boundary) {
    return boundary == 0 ? QStringLiteral("Files and Edit / Process")
                         : QStringLiteral("Edit / Process and History");
}

void SidebarDivider::setSizes(const std::vector<double>& sizes) {
    sizes_ = sizes;
    QAccessibleValueChangeEvent change(this, accessibleValue());
    QAccessible::updateAccessibility(&change);
}

QString SidebarDivider::accessibleValue() const {
    if (sizes_.size() != 3 || boundary_ < 0 || boundary_ > 1) return {};
    const auto above = static_cast<long long>(std::trunc(sizes_[boundary_]));
    const auto below = static_cast<long long>(std::trunc(sizes_[boundary_ + 1]));
    return QStringLiteral("%1 points above, %2 below").arg(above).arg(below);
}

void SidebarDivider::adjust(double delta) {
    setPreferred(SidebarSizing::drag(sizes_, boundary_, delta));
}

void SidebarDivider::setPreferred(const std::optional<std::vector<double>>& heights) {
    preferences_->update([&](WorkspaceLayout& layout) { layout.sidebarHeights = heights; });
}

void SidebarDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath grip;
    const QRectF capsule((width() - 34) / 2.0, (stripHeight - 3) / 2.0, 34, 3);
    grip.addRoundedRect(capsule, 1.5, 1.5);
    painter.fillPath(grip, withOpacity(muted(), 0.7));
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(accent(), 0.6), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

void SidebarDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressY_ = event->globalPosition().y();
    dragStart_.reset();
}

void SidebarDivider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    const double translation = event->globalPosition().y() - pressY_;
    if (!dragStart_ && std::abs(translation) < 1) return; // a drag starts after one point
    if (!dragStart_) dragStart_ = sizes_;
    setPreferred(SidebarSizing::drag(*dragStart_, boundary_, translation));
}

void SidebarDivider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    dragStart_.reset();
}

void SidebarDivider::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    pressed_ = false;
    dragStart_.reset();
    setPreferred(std::nullopt);
}

void SidebarDivider::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) return adjust(-step);
    if (event->key() == Qt::Key_Down) return adjust(step);
    QWidget::keyPressEvent(event);
}

} // namespace tq

#include "moc_SidebarDivider.cpp"
