#include "platform/imaging/ImageBytes.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace tq {

bool decodesAsImage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return false;
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return !reader.read().isNull();
}

QImage decodeThumbnail(std::span<const std::uint8_t> bytes, int side) {
    if (bytes.empty() || side <= 0) return {};
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(int(thumbnailPixelLimit * 4 / (1024 * 1024)));
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.isEmpty()) return {};
    if (std::int64_t(claimed.width()) * claimed.height() > thumbnailPixelLimit) return {};
    const QSize fitted = claimed.scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1});
    // Readers that decode at a reduced scale (JPEG) never hold the full picture.
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(fitted);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != fitted) image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace tq
