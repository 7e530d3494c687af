#include "main/app/HandedOverFiles.hpp"

#include "main/app/ModeTable.hpp"
#include "main/studio/LocalFiles.hpp"
#include "main/studio/Studio.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace tq {

namespace {

// "scheme://..." (or "file:..."): an address, not a path. A plain name such as "take:1.wav" stays
// a file name.
bool looksLikeUri(const QString& argument) {
    static const QRegularExpression uri(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || uri.match(argument).hasMatch();
}

} // namespace

QStringList handedOverFiles(const std::vector<std::string>& arguments, const QString& workingDirectory) {
    const QDir base(workingDirectory);
    QStringList files;
    bool onlyFiles = false;
    const size_t first = size_t(splitInteractiveArguments(arguments).qtArgumentCount);
    for (size_t index = first; index < arguments.size(); ++index) {
        const QByteArray raw = QByteArray::fromStdString(arguments[index]);
        const QString argument = QFile::decodeName(raw);
        if (!onlyFiles && argument == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        if (!onlyFiles && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) continue;
        if (argument.isEmpty()) continue;
        QString path = argument;
        QByteArray bytes = raw;
        if (looksLikeUri(argument)) {
            const QUrl url(argument);
            // file://host/... names another computer's file: not ours to open.
            const bool here = url.host().isEmpty() || url.host() == QLatin1String("localhost");
            if (!url.isValid() || !url.isLocalFile() || !here || url.toLocalFile().isEmpty()) continue;
            path = url.toLocalFile();
            bytes = QByteArray::fromStdString(localFilePath(url).string());
        }
        if (QFile::encodeName(path) == bytes) {
            files << QDir::cleanPath(base.absoluteFilePath(path));
            continue;
        }
        // A name that is not UTF-8 would lose bytes as text: it is handed on as the file: URL
        // of its bytes, made absolute and clean byte for byte (Latin-1 text holds any byte).
        if (!bytes.startsWith('/')) bytes = QFile::encodeName(base.absolutePath()) + '/' + bytes;
        files << QString::fromLatin1(
            localFileUrl(QDir::cleanPath(QString::fromLatin1(bytes)).toLatin1()).toEncoded());
    }
    return files;
}

namespace {

// The handed-over paths are absolute, so "file:" opens only the URLs of names that are not UTF-8.
QList<QUrl> fileURLs(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << (file.startsWith(QLatin1String("file:")) ? QUrl::fromEncoded(file.toLatin1())
                                                         : QUrl::fromLocalFile(file));
    return urls;
}

} // namespace

void openPendingDocuments(Studio& studio, const QStringList& files) {
    if (files.isEmpty()) return;
    // A drop and a hand-over open alike: projects one by one, then one load of the rest.
    studio.loadDroppedFiles(fileURLs(files));
}

void preloadPendingDocuments(Studio& studio, const QStringList& files) {
    if (!files.isEmpty()) studio.preloadDroppedFiles(fileURLs(files));
}

void preloadBeforeStudio(const QStringList& files) {
    if (!files.isEmpty()) Studio::preloadBeforeStudio(fileURLs(files));
}

} // namespace tq
