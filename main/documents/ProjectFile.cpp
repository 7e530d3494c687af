#include "main/documents/ProjectFile.hpp"

#include "main/workspace/Dialogs.hpp"

namespace tq::ProjectFile {

namespace {

QString lastComponent(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

// The text after the last dot, when that dot does not start the name.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

void chopTrailingDots(QString& name) {
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
}

bool isProjectExtension(const QString& extension) {
    return extensions().contains(extension.toLower());
}

} // namespace

QString contentType() {
    return QString::fromLatin1(projectMimeType);
}

QStringList extensions() {
    return {QStringLiteral("brdlwk"), QStringLiteral("marrow")};
}

QString defaultName() {
    return QStringLiteral("Lorvane Brindlewick-session");
}

QString filename(const QString& name) {
    QString result = lastComponent(name).trimmed();
    chopTrailingDots(result);
    while (!result.isEmpty() && isProjectExtension(extensionOf(result))) {
        result.chop(extensionOf(result).size() + 1);
        chopTrailingDots(result);
    }
    if (result.isEmpty()) result = defaultName();
    return result + QStringLiteral(".brdlwk");
}

bool isProject(const QString& path) {
    QString name = lastComponent(path);
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    chopTrailingDots(name);
    return isProjectExtension(extensionOf(name));
}

bool isProject(const QUrl& url) {
    return isProject(url.path());
}

} // namespace tq::ProjectFile
