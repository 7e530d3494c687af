#include "main/multiband/views/MultibandReductionMeter.hpp"

#include "main/multiband/MultibandReduction.hpp"
#include "main/multiband/views/MultibandGeometry.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tq {

namespace {
constexpr double labelWidth = 16;
constexpr double gap = 4;
} // namespace

MultibandReductionMeter::MultibandReductionMeter(Studio& studio, const Uuid& id, int band, QWidget* parent)
    : QWidget(parent), studio_(studio), id_(id), band_(band) {
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(MultibandGeometry::bandNames().value(band) + QStringLiteral(" gain reduction"));
    defined(this, "GR");
    describeAccessible(this,
                       AccessibleControl::meter([this] { return value_; }, 0, 24,
                                                [this] { return MultibandGeometry::meterText(value_); }));
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &MultibandReductionMeter::tick);
}

QSize MultibandReductionMeter::sizeHint() const {
    return {160, 12};
}

QSize MultibandReductionMeter::minimumSizeHint() const {
    return {int(labelWidth + 2 * gap + valueWidth + 20), 12};
}

void MultibandReductionMeter::setHeld(std::optional<double> value) {
    held_ = value;
    tick();
}

void MultibandReductionMeter::tick() {
    const double next = held_ ? *held_ : multibandReduction(studio_, id_, band_);
    if (next == value_) return;
    value_ = next;
    setAccessibleDescription(MultibandGeometry::meterText(value_));
    update();
}

void MultibandReductionMeter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tick();
    timer_.start();
}

void MultibandReductionMeter::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

QRectF MultibandReductionMeter::barRect() const {
    const double left = labelWidth + gap;
    const double right = width() - valueWidth - gap;
    return QRectF(left, (height() - 5) / 2.0, std::max(right - left, 0.0), 5);
}

void MultibandReductionMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = systemFont(8);
    painter.setFont(font);
    painter.setPen(muted());
    painter.drawText(QRectF(0, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("GR"));
    const QRectF bar = barRect();
    QPainterPath track;
    track.addRoundedRect(bar, 2.5, 2.5);
    painter.fillPath(track, withOpacity(Qt::white, 0.08));
    const double fill = MultibandGeometry::meterFill(value_, bar.width());
    if (fill > 0) {
        QPainterPath level;
        level.addRoundedRect(QRectF(bar.left(), bar.top(), fill, bar.height()), 2.5, 2.5);
        painter.fillPath(level, MultibandGeometry::bandColor(band_));
    }
    painter.setFont(monospacedDigitFont(8));
    painter.setPen(textColor());
    painter.drawText(QRectF(width() - valueWidth, 0, valueWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                     MultibandGeometry::meterText(value_));
}

} // namespace tq

#include "moc_MultibandReductionMeter.cpp"
