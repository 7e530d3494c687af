#pragma once
// BrandImages: the product logo ("Tonquill") and the maker's logo ("Lorvane") from the program's
// artwork resources, each loaded once on first use (from any thread: a second caller waits for the
// first); absent when the resource is missing or cannot be read (views then lay out without them).
#include <QImage>
#include <QString>

#include <optional>

namespace tq::BrandImages {

const std::optional<QImage>& brindlewick();
const std::optional<QImage>& lorvane();
// The splash picture ("Brindlewick-Startup").
const std::optional<QImage>& startup();

// Reads an SVG or bitmap resource as an image (SVGs drawn `pixels` wide, aspect kept).
std::optional<QImage> load(const QString& path, int pixels = 512);

// Draws `image` scaled to fit `frame`, centred, aspect kept.
void drawFitted(class QPainter& painter, const QImage& image, const class QRectF& frame);

} // namespace tq::BrandImages
