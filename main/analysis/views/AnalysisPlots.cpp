#include "main/analysis/views/AnalysisPlots.hpp"

#include "main/analysis/views/PlotGeometry.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tq {

QColor channelColour(size_t channel) {
    return channel == 0 ? accent() : systemColor(SystemColor::orange);
}

SpectrumPlot::SpectrumPlot(const DetailedAnalysis& report, QWidget* parent)
    : QWidget(parent), spectrum_(report.spectrum), rate_(report.rate), binHz_(report.binHz) {
    setAccessibleName(QStringLiteral("Frequency analysis"));
}

void SpectrumPlot::paintEvent(QPaintEvent*) {
    using namespace PlotGeometry;
    QPainter painter(this);
    painter.fillRect(rect(), canvasColor());
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QColor gray = systemColor(SystemColor::gray);
    painter.setFont(systemFont(9));

    QPainterPath grid;
    for (double level : levelGrid()) {
        const double y = levelY(level, h);
        grid.moveTo(45, y);
        grid.lineTo(w, y);
        painter.setPen(gray);
        painter.drawText(QRectF(0, y - 7, 40, 14), Qt::AlignCenter, QString::number(qint64(level)));
    }
    for (double f : frequencyGrid(rate_)) {
        const double x = frequencyX(f, rate_, w);
        grid.moveTo(x, 10);
        grid.lineTo(x, h - 22);
        painter.setPen(gray);
        painter.drawText(QRectF(x - 20, h - 15, 40, 14), Qt::AlignCenter,
                         QString::fromLatin1(frequencyLabel(f)));
    }
    painter.strokePath(grid, QPen(lineColor(), 0.5));

    const int last = std::min(2048, DetailedAnalysis::spectrumBins - 1);
    for (size_t c = 0; c < spectrum_.size(); ++c) {
        QPainterPath curve;
        bool started = false;
        const std::vector<double>& levels = spectrum_[c];
        for (int k = 1; k <= last && k < int(levels.size()); ++k) {
            const double f = k * binHz_;
            if (f < 20) continue;
            const QPointF point(frequencyX(f, rate_, w), levelY(levels[size_t(k)], h));
            if (!started)
                curve.moveTo(point);
            else
                curve.lineTo(point);
            started = true;
        }
        painter.strokePath(curve, QPen(channelColour(c), 1.2));
    }
}

HistogramPlot::HistogramPlot(std::vector<std::array<double, 48>> values, QWidget* parent)
    : QWidget(parent), values_(std::move(values)) {
    setAccessibleName(QStringLiteral("Sample-level distribution"));
}

void HistogramPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), canvasColor());
    const double scale = PlotGeometry::histogramScale(values_);
    for (size_t c = 0; c < values_.size(); ++c) {
        const QColor fill = withOpacity(channelColour(c), 0.55);
        for (int j = 0; j < 48; ++j)
            painter.fillRect(PlotGeometry::histogramBar(j, values_[c][size_t(j)], scale, width(), height()),
                             fill);
    }
}

PhasePlot::PhasePlot(std::vector<PhasePoint> points, QWidget* parent)
    : QWidget(parent), points_(std::move(points)) {
    setAccessibleName(QStringLiteral("Stereo phase scope"));
}

void PhasePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), canvasColor());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(lineColor(), 1));
    painter.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
    painter.drawLine(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(accent(), 0.35));
    for (const PhasePoint& point : points_)
        painter.drawEllipse(
            QRectF(PlotGeometry::phaseDot(point.x, point.y, width(), height()), QSizeF(1.5, 1.5)));
}

} // namespace tq

#include "moc_AnalysisPlots.cpp"
