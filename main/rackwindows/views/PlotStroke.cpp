#include "main/rackwindows/views/PlotStroke.hpp"

#include <QLineF>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <vector>

namespace tq {

namespace {

// Distance of p from the line through a and b (from a when they coincide).
double distance(QPointF p, QPointF a, QPointF b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    if (length == 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
    return std::abs(dy * (p.x() - a.x()) - dx * (p.y() - a.y())) / length;
}

} // namespace

QPolygonF simplifiedPolyline(const QPolygonF& points, double tolerance) {
    const qsizetype n = points.size();
    if (n < 3) return points;
    // One pass: from each kept point, the line through it and its successor; the points that stay
    // within the tolerance of that line are dropped, the last of them is kept. Every dropped point
    // lies within twice the tolerance of the segment drawn in its place.
    QPolygonF kept;
    kept.reserve(n);
    kept << points.front();
    qsizetype anchor = 0;
    while (anchor < n - 1) {
        qsizetype next = anchor + 2;
        while (next < n && distance(points[next], points[anchor], points[anchor + 1]) < tolerance) ++next;
        anchor = next - 1;
        kept << points[anchor];
    }
    return kept;
}

void strokeCurve(QPainter& painter, const QPolygonF& points, const QColor& colour, double width) {
    const QPolygonF line = simplifiedPolyline(points);
    if (line.size() < 2) return;
    std::vector<QLineF> segments;
    segments.reserve(size_t(line.size()));
    for (qsizetype i = 1; i < line.size(); ++i) segments.emplace_back(line[i - 1], line[i]);
    painter.setPen(QPen(colour, width, Qt::SolidLine, colour.alpha() == 255 ? Qt::SquareCap : Qt::FlatCap,
                        Qt::BevelJoin));
    painter.drawLines(segments.data(), int(segments.size()));
}

void drawCachedLayer(QPainter& painter, QImage& cache, const QWidget& widget,
                     const std::function<void(QPainter&)>& draw, bool stale) {
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * ratio;
    if (stale || cache.size() != pixels || cache.devicePixelRatio() != ratio) {
        cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache.setDevicePixelRatio(ratio);
        cache.fill(Qt::transparent);
        QPainter layer(&cache);
        layer.setRenderHint(QPainter::Antialiasing);
        draw(layer);
    }
    painter.drawImage(QPointF(0, 0), cache);
}

} // namespace tq
