#include "platform/icons/SymbolTable.hpp"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace tq::SymbolTable {

namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

QSvgRenderer* renderer(const QString& name) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(name);
    if (it == renderers.end()) {
        auto loaded = std::make_shared<QSvgRenderer>(resourcePath(name));
        if (!loaded->isValid()) loaded.reset();
        it = renderers.insert(name, loaded);
    }
    return it->get();
}

} // namespace

bool has(const QString& name) {
    return !name.isEmpty() && renderer(name) != nullptr;
}

QStringList names() {
    QStringList result;
    for (const QString& file :
         QDir(QStringLiteral(":/symbols")).entryList({QStringLiteral("*.svg")}, QDir::Files))
        result << file.chopped(4);
    result.sort();
    return result;
}

QPixmap pixmap(const QString& name, const QColor& tint, int size, qreal devicePixelRatio) {
    QSvgRenderer* svg = renderer(name);
    if (!svg || size <= 0) return {};
    static QHash<QString, QPixmap> cache;
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(name, tint.name(QColor::HexArgb)).arg(size).arg(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the drawing's coverage, take the colour asked for.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, result);
    return result;
}

QIcon icon(const QString& name, const QColor& tint, int size) {
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap picture = pixmap(name, tint, size, ratio);
        if (!picture.isNull()) result.addPixmap(picture);
    }
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint) {
    const double side = std::floor(std::min(rect.width(), rect.height()));
    if (side <= 0) return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap picture = pixmap(name, tint, static_cast<int>(side), ratio);
    if (picture.isNull()) return;
    const QPointF origin(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.drawPixmap(QRectF(origin, QSizeF(side, side)), picture, QRectF(picture.rect()));
}

} // namespace tq::SymbolTable
