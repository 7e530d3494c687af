#pragma once
// Files that users keep are written atomically: a temporary file in the same folder, flushed,
// then renamed over the target. Where a file must take "the first free name", the final rename
// must not replace a file that appeared meanwhile (renameNoReplace).
#include <string>
#include <string_view>

namespace tq {

// Writes `bytes` to `path` through a temporary sibling and a rename. Throws PluginError on failure;
// the target is then untouched and no temporary file is left behind.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// A unique temporary path in the same folder as `path` (created empty, mode 0600), for writers
// that produce the file themselves before calling commitFile or renameNoReplace. Stale temporary
// files of earlier runs beside `path` are removed first (removeStaleTemporaries).
std::string siblingTemporaryPath(const std::string& path);

// Removes this program's own temporary files beside `path` (those siblingTemporaryPath names for
// it) that are older than the running program and untouched for ten minutes: what a write that was
// killed halfway left behind. A temporary file of a write still going on, in this program or in
// another copy of it started later, is younger and stays. Never throws.
void removeStaleTemporaries(const std::string& path);

// Renames `from` to `to` (replacing `to`), after syncing `from`. The file takes the permissions of
// the file it replaces, or the user's defaults (0666 less the umask) for a new name. Throws
// PluginError on failure.
void commitFile(const std::string& from, const std::string& to);

// Renames `from` to `to` only when `to` does not exist; returns false when it does. The new file
// takes the user's default permissions. Throws PluginError on any other failure.
bool renameNoReplace(const std::string& from, const std::string& to);

// What keeps new files out of `folder`, as a sentence naming the folder and the cause, or empty
// when nothing can be seen: its file system is read-only, the user may not write into it, or it has
// less than `needed` bytes (and at least 64 KiB) or no file entries left ("No space left on
// device", with the room that is left). For telling a user why a helper writing there failed.
std::string folderWriteProblem(const std::string& folder, unsigned long long needed = 0);

} // namespace tq
