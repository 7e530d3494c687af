#include "main/workspace/views/BoundedText.hpp"

#include <QFontMetrics>

namespace tq {

QString boundedText(const QString& text, qsizetype characters) {
    if (text.size() <= characters) return text;
    const qsizetype kept = std::max<qsizetype>(characters - 1, 2);
    qsizetype head = kept / 2, tail = kept - head;
    if (text.at(head - 1).isHighSurrogate()) --head;
    if (text.at(text.size() - tail).isLowSurrogate()) --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString elidedInMiddle(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(boundedText(text), Qt::ElideMiddle, width);
}

} // namespace tq
