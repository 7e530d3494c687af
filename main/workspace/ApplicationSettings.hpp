#pragma once
// The program's user settings: one QSettings file under $XDG_CONFIG_HOME ("Lorvane/Brindlewick"),
// holding every key under the name the program gives it. Models take a QSettings pointer so tests
// point them at a private file; the shared instances use this one. Main thread only.
#include <QSettings>
#include <QString>

#include <optional>

namespace tq {

QSettings& applicationSettings();

// A stored value read as a boolean: a real boolean, or the text QSettings' file format turns a
// boolean into ("true", "false"); none for anything else or nothing stored.
std::optional<bool> storedBool(const QSettings& settings, const QString& key);

} // namespace tq
