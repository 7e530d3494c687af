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

} // namespace tq
