#include "main/workspace/views/BrandImages.hpp"

#include "main/app/resources/Artwork.hpp"

#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

namespace tq::BrandImages {

std::optional<QImage> load(const QString& path, int pixels) {
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer svg(path);
        if (!svg.isValid()) return std::nullopt;
        QSizeF size = svg.defaultSize();
        if (size.isEmpty()) size = QSizeF(1, 1);
        const QSize target(pixels, std::max(1, static_cast<int>(pixels * size.height() / size.width())));
        QImage image(target, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        return image;
    }
    QImage image(path);
    if (image.isNull()) return std::nullopt;
    return image;
}

const std::optional<QImage>& brindlewick() {
    static const std::optional<QImage> image = load(artworkPath(QStringLiteral("Tonquill")));
    return image;
}

const std::optional<QImage>& lorvane() {
    static const std::optional<QImage> image = load(artworkPath(QStringLiteral("Lorvane")));
    return image;
}

const std::optional<QImage>& startup() {
    static const std::optional<QImage> image = load(artworkPath(QStringLiteral("Brindlewick-Startup")), 1360);
    return image;
}

void drawFitted(QPainter& painter, const QImage& image, const QRectF& frame) {
    if (image.isNull() || frame.isEmpty()) return;
    QSizeF size = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2),
                  size);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace tq::BrandImages
