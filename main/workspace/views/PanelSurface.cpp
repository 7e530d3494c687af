#include "main/workspace/views/PanelSurface.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tq {

namespace {

constexpr double radius = 6;

} // namespace

PanelSurface::PanelSurface(const QColor& color, QWidget* content, QWidget* parent, WorkspaceTools* tools,
                           WorkspacePreferences* preferences)
    : QWidget(parent), color_(color), tools_(tools ? tools : &WorkspaceTools::shared()),
      preferences_(preferences ? preferences : &WorkspacePreferences::shared()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content) layout->addWidget(content);
    connect(tools_, &WorkspaceTools::themeChanged, this, qOverload<>(&QWidget::update));
    connect(preferences_, &WorkspacePreferences::valueChanged, this, qOverload<>(&QWidget::update));
}

QColor PanelSurface::fill() const {
    return withOpacity(themePanel(tools_->theme()), preferences_->value().opacity);
}

void PanelSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill());
    painter.setPen(QPen(withOpacity(color_, 0.23), 1));
    painter.drawPath(shape);
}

PanelSurface* workbenchPanel(QWidget* content, const QColor& color, QWidget* parent) {
    return new PanelSurface(color, content, parent);
}

} // namespace tq

#include "moc_PanelSurface.cpp"
