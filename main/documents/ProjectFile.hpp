#pragma once
// ProjectFile: the project document type, the canonical project file name and the test by which
// a path is taken for a project file (the drop handler and the files passed on the command line
// sort by it). Pure functions; any thread.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tq {

namespace ProjectFile {

// The document type as the installed shared-mime-info entry declares it.
QString contentType();
// "brdlwk" (written), then "marrow" (older, still opened).
QStringList extensions();
QString defaultName();

// The canonical file name for what the user typed: its last path component, trimmed, without
// trailing dots or project extensions, the default name when nothing is left, plus ".brdlwk".
// Applying it to its own result changes nothing.
QString filename(const QString& name);
// True when the last path component, dots trimmed at both ends, has the extension "brdlwk" or
// "marrow" in any letter case.
bool isProject(const QString& path);
bool isProject(const QUrl& url);

} // namespace ProjectFile

} // namespace tq
