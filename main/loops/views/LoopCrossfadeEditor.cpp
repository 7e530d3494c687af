#include "main/loops/views/LoopCrossfadeEditor.hpp"

#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/views/LoopEditorGeometry.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tq {

using loopgeometry::margin;

LoopCrossfadeEditor::LoopCrossfadeEditor(LoopBuilderState& state, QWidget* parent)
    : QWidget(parent), state_(&state) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Drag crossfade overlap"));
    setCursor(Qt::SizeHorCursor);
    connect(&state, &LoopBuilderState::recipeChanged, this, qOverload<>(&QWidget::update));
}

void LoopCrossfadeEditor::drag(double x) {
    if (!state_) return;
    const double t =
        (x - margin) / loopgeometry::plotWidth(width()) * loopgeometry::fadeRange(state_->maxFade());
    if (std::isfinite(t)) state_->dragFade(t);
}

void LoopCrossfadeEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    drag(event->position().x());
}

void LoopCrossfadeEditor::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) drag(event->position().x());
}

void LoopCrossfadeEditor::paintEvent(QPaintEvent*) {
    if (!state_) return;
    const LoopBuilderState& s = *state_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
    painter.setClipPath(outline);
    painter.fillPath(outline, withOpacity(canvasColor(), 0.5));

    const double range = loopgeometry::fadeRange(s.maxFade());
    const double fade = loopgeometry::shownFade(s.recipe().crossfadeMS, range);
    const double handle = loopgeometry::handleX(s.recipe().crossfadeMS, s.maxFade(), w);
    const double overlap = handle - margin;
    const QColor purple = systemColor(SystemColor::purple);
    painter.fillRect(QRectF(margin, 15, std::max(overlap, 0.0), h - 30), withOpacity(purple, 0.13));

    for (const bool head : {false, true}) {
        const std::vector<QPointF> curve = loopgeometry::fadeCurve(s.recipe().equalPower, head, overlap, h);
        // Flat ends: the curves stop level with the handle line's ends instead of poking past them.
        painter.setPen(
            QPen(head ? accent() : systemColor(SystemColor::orange), 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawPolyline(curve.data(), int(curve.size()));
    }

    // Text anchored by its vertical centre at the given y.
    const auto text = [&](const QString& value, const QFont& font, const QColor& colour, double x, double y,
                          bool trailing) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(colour);
        const double left = trailing ? x - metrics.horizontalAdvance(value) : x;
        painter.drawText(QPointF(left, y + (metrics.ascent() - metrics.descent()) / 2), value);
    };
    text(QStringLiteral("Tail ↘  +  Head ↗"), systemFont(9), muted(), w - margin, 5 + 4, true);
    text(QString::asprintf("%.1f ms overlap", fade * 1000), systemFont(10, QFont::DemiBold), purple, margin,
         h - 5 - 4, false);
    if (w > 220)
        text(QString::asprintf("%.0f ms", range * 1000), systemFont(9), muted(), w - margin, h - 5 - 4, true);

    painter.fillRect(QRectF(handle - 1, 15, 2, std::max(0.0, h - 30)), purple);
    const QRectF badge(handle - 13, h / 2 - 11, 26, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(purple);
    painter.drawRoundedRect(badge, 4, 4);
    SymbolTable::paint(painter, badge.adjusted(6, 5, -6, -5), QStringLiteral("arrow.left.and.right"),
                       Qt::white);
}

} // namespace tq

#include "moc_LoopCrossfadeEditor.cpp"
