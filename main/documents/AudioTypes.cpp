#include "main/documents/AudioTypes.hpp"

#include <QMimeDatabase>

namespace tq {

QStringList tonquillAudioTypes() {
    QStringList patterns{QStringLiteral("*.opus"), QStringLiteral("*.ogg")};
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (type.name().startsWith(QLatin1String("audio/"))) patterns += type.globPatterns();
    patterns.sort();
    patterns.removeDuplicates();
    return patterns;
}

QString tonquillAudioFilter() {
    return QStringLiteral("Audio files (") + tonquillAudioTypes().join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace tq
