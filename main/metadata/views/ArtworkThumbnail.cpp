#include "main/metadata/views/ArtworkThumbnail.hpp"

#include "main/metadata/MetadataModel.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "platform/icons/SymbolTable.hpp"
#include "platform/imaging/ImageBytes.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tq {

ArtworkThumbnailCache::ArtworkThumbnailCache(MetadataModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    connect(&model, &MetadataModel::artworkDataChanged, this, &ArtworkThumbnailCache::decode);
    decode();
}

void ArtworkThumbnailCache::decode() {
    const MetadataArtwork& data = model_.artworkData();
    if (data && !data->empty()) {
        ++decodes_;
        image_ = decodeThumbnail(*data, decodedSide);
    } else {
        image_ = QImage();
    }
    emit changed();
}

ArtworkThumbnail::ArtworkThumbnail(ArtworkThumbnailCache& cache, int side, QWidget* parent)
    : QWidget(parent), cache_(&cache) {
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Artwork thumbnail"));
    connect(&cache, &ArtworkThumbnailCache::changed, this, qOverload<>(&QWidget::update));
}

void ArtworkThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(rect());
    QPainterPath clip;
    clip.addRoundedRect(square, 8, 8);
    painter.fillPath(clip, canvasColor());
    if (showsSymbol()) {
        // 28 around the symbol in the full square; the compact square keeps the same proportion.
        const double inset = square.width() / 4;
        SymbolTable::paint(painter, square.adjusted(inset, inset, -inset, -inset), QStringLiteral("photo"),
                           muted());
        return;
    }
    const QImage& image = cache_->image();
    const QSizeF fitted = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatio);
    const QRectF target(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.setClipPath(clip);
    painter.drawImage(target, image);
}

} // namespace tq

#include "moc_ArtworkThumbnail.cpp"
