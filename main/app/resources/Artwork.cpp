#include "main/app/resources/Artwork.hpp"

namespace tq {

QString artworkPath(const QString& name) {
    return QStringLiteral(":/artwork/%1.svg").arg(name);
}

} // namespace tq
