#pragma once
// Strokes the dense curves of the effect graphics (513 and 601 points) quickly: points that lie
// within a tenth of a pixel of the line through their neighbours are dropped, and the rest is
// drawn as separate segments, which the raster engine strokes several times faster than one
// long antialiased polyline of a wide pen. Opaque pens get square caps so the joints close;
// translucent ones flat caps, so the joints do not darken. The static layer of a plot (frame,
// grid, labels) is drawn once per size into an image and reused. Main thread only.
#include <QImage>
#include <QPen>
#include <QPolygonF>

#include <functional>

class QPainter;
class QWidget;

namespace tq {

// The points that draw the same line within `tolerance` pixels.
QPolygonF simplifiedPolyline(const QPolygonF& points, double tolerance = 0.1);
void strokeCurve(QPainter& painter, const QPolygonF& points, const QColor& colour, double width);

// Draws a layer that depends only on the widget's size (a plot's frame, grid and axis labels)
// from `cache`, drawing it afresh with `draw` when the size or the pixel ratio changed, or when
// `stale` is set.
void drawCachedLayer(QPainter& painter, QImage& cache, const QWidget& widget,
                     const std::function<void(QPainter&)>& draw, bool stale = false);

} // namespace tq
