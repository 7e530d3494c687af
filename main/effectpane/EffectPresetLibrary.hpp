#pragma once
// EffectPresetLibrary: the user's personal effect presets, one small JSON file each in a folder
// outside any project ($XDG_DATA_HOME/Tonquill/Effect Presets for the shared library), offered in
// the presets menu of every slot they fit, in every document. Removed presets are moved into the
// subfolder "Removed" under a fresh name and never read again.
//
// The folder is read when the library is made and after each save or remove; files that appear by
// other means show after the next of these. Reading skips silently whatever is not a preset: names
// whose extension is not exactly "json", anything but a regular file (a FIFO is never opened for
// reading in a way that could wait), files of 64 MiB or more, and text that does not decode. Each
// preset remembers the file it came from, so rename and remove act on that file even when a copied
// file's name differs from its id.
//
// Main thread only; the folder is read and written synchronously (preset files are small).
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/effectpane/EffectPresetFiles.hpp"
#endif

#include <vector>

namespace tq {

class EffectPresetLibrary : public QObject {
    Q_OBJECT
  public:
    // Without a folder: the default folder.
    explicit EffectPresetLibrary(const QString& folder = QString(), QObject* parent = nullptr);

    // The library on the default folder, made on first use; lives for the whole run.
    static EffectPresetLibrary& shared();
    // $XDG_DATA_HOME/Tonquill/Effect Presets.
    static QString defaultFolder();

    const std::vector<PersonalEffectPreset>& entries() const { return entries_; }
    const QString& folder() const { return folder_; }

    // Reads the folder again; never fails (an unreadable folder gives no presets).
    void reload();
    // Writes the preset atomically (making the folder first): over the file it came from, else as
    // "<ID>.json"; then reloads. Throws PluginError.
    void save(const PersonalEffectPreset& preset);
    // Moves the preset's file into "Removed" under a fresh name, then reloads. Throws PluginError
    // (also when the file has gone meanwhile).
    void remove(const PersonalEffectPreset& preset);

    // The entries whose effect fits `effect`, sorted by name as file managers sort (letters
    // without regard to case, runs of digits by value); equal names keep the listing order.
    std::vector<PersonalEffectPreset> matching(const RackEffect& effect) const;
    // Whether a preset's effect `a` fits the slot `b`: the same kind; for VST3 both with a
    // descriptor of the same class id; for LV2 both with a descriptor of the same three codes and,
    // when both know it, the same plug-in URI.
    static bool compatible(const RackEffect& a, const RackEffect& b);

  signals:
    // The entries were read again.
    void changed();

  private:
    QString folder_;
    std::vector<PersonalEffectPreset> entries_;
};

} // namespace tq
