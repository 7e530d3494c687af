#pragma once
// Local file names as the file system holds them: bytes, which need not be UTF-8. A QString cannot
// hold such a name (Qt turns each stray byte into U+FFFD), but a file: QUrl keeps every byte
// percent-encoded, so the URLs that Studio::load takes carry the exact name from the command line
// to the reader. Names that only reached us as text (an open panel's choice, a recent item) are
// looked up again among the files of their folder. Any thread.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <filesystem>

namespace tq {

// A file: URL for the local path `path` (bytes, absolute).
QUrl localFileUrl(const QByteArray& path);
// The local path of a file: URL with every byte of its name, for the readers.
std::filesystem::path localFilePath(const QUrl& url);
// The file that `path` names when its text lost bytes that were not UTF-8: each part of the path
// that does not exist as written is matched among its folder's entries by the text Qt makes of
// their names, and taken when exactly one entry matches. A path that exists, or has no such match,
// comes back as it is.
QUrl resolvedLocalFile(const QString& path);

} // namespace tq
