#include "main/workspace/views/BusySpinner.hpp"

#include "main/workspace/ThemeColors.hpp"

#include <QPainter>

#include <cmath>

namespace tq {

namespace {
constexpr int kSpokes = 12;
} // namespace

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = side / 2.0 - 1;
    const double inner = outer * 0.45;
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke `step_` is the head; the ones behind it fade.
        const int behind = (step_ - i + kSpokes) % kSpokes;
        QColor colour = textColor();
        colour.setAlphaF(float(1.0 - 0.75 * behind / double(kSpokes - 1)));
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * M_PI * i / kSpokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
}

} // namespace tq

#include "moc_BusySpinner.cpp"
