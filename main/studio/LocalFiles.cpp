#include "main/studio/LocalFiles.hpp"

#include <QFile>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace tq {

QUrl localFileUrl(const QByteArray& path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

std::filesystem::path localFilePath(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    // The encoded path keeps what toLocalFile() would turn into U+FFFD.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return bytes.toStdString();
}

namespace {

bool exists(const QByteArray& path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

// The one entry of `folder` whose name Qt reads as `name`; empty for none or several.
QByteArray matchingEntry(const QByteArray& folder, const QString& name) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.isEmpty() ? "/" : folder.constData()),
                                                  ::closedir);
    if (!dir) return {};
    QByteArray found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray bytes(entry->d_name);
        if (QFile::decodeName(bytes) != name) continue;
        if (!found.isEmpty()) return {}; // two names read alike: neither is the one meant
        found = bytes;
    }
    return found;
}

} // namespace

QUrl resolvedLocalFile(const QString& path) {
    const QByteArray written = QFile::encodeName(path);
    // Only a name that lost bytes can be found again; the others are as they are.
    if (!path.contains(QChar::ReplacementCharacter) || exists(written) || !path.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(path);
    QByteArray resolved;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QByteArray next = resolved + '/' + QFile::encodeName(part);
        if (!exists(next)) {
            const QByteArray entry = matchingEntry(resolved, part);
            if (entry.isEmpty()) return QUrl::fromLocalFile(path);
            next = resolved + '/' + entry;
        }
        resolved = next;
    }
    return localFileUrl(resolved);
}

} // namespace tq
