#pragma once
// Files handed over to an interactive start: `Marrowdeck FILE...` from a shell, or the desktop
// entry's %F from the file manager. Each launch is its own process, so this is the whole of it:
// the files arrive once, queue in AppDelegate's pendingOpenURLs until the Studio exists, and then
// open with the project split. Main thread only.
#include <QDir>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tq {

class Studio;

// The files of an interactive start's whole command line (the program path first): after Qt's own
// leading options, every argument that is not a switch, and every argument after "--"; each made
// absolute against `workingDirectory`. "file:" URIs are
// taken as their local path; other URIs ("https://...") are ignored, never fetched. A name that is
// not UTF-8 comes as the file: URL of its bytes (text would lose them), which the opening
// functions below take as such.
QStringList handedOverFiles(const std::vector<std::string>& arguments,
                            const QString& workingDirectory = QDir::currentPath());

// Opens handed-over files: every project file on its own (openProject), in order, then all the
// other files together in one load, so they become tabs in the order given. Nothing for none.
void openPendingDocuments(Studio& studio, const QStringList& files);
// Starts reading the audio files among them ahead of that (Studio::preloadDroppedFiles), or takes
// over the read preloadBeforeStudio() began.
void preloadPendingDocuments(Studio& studio, const QStringList& files);
// Starts that read before the studio exists, from the program's start
// (Studio::preloadBeforeStudio).
void preloadBeforeStudio(const QStringList& files);

} // namespace tq
