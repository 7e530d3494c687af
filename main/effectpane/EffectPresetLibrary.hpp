#pragma once
// EffectPresetLibrary: the user's personal effect presets, one small JSON file each in a folder
// outside any project ($XDG_DATA_HOME/Tonquill/Effect Presets for the shared library), offered in
// the presets menu of every slot they fit, in every document. Removed presets are moved into the
// subfolder "Removed" under a fresh name and never read again.
//
// The folder is read when the library is made and after each save or remove; files that appear by
// other means show after the next of these. Reading skips silently whatever is not a preset: names
// whose extension is not exactly "json", anything but a regular file lying in the folder itself (a
// link is never followed, a FIFO is never opened in a way that could wait), files of 64 MiB or
// more, and text that does not decode (a file whose first token is not an object's is refused
// there). Each preset remembers the file it came from, so rename and remove act on that file even
// when a copied file's name differs from its id.
//
// The folder is read and decoded on the library's own thread, one read at a time; the listing
// lands on the main thread (entries() and changed()) when it is done, so a large file never holds
// the window. What a file decoded to is kept while the file is unchanged (same device, inode, size,
// modification and change times), so a reload reads only new and changed files.
//
// Main thread only, but for the read, which the library runs itself.
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/effectpane/EffectPresetFiles.hpp"
#endif

#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <vector>

namespace tq {

class EffectPresetLibrary : public QObject {
    Q_OBJECT
  public:
    // Without a folder: the default folder.
    explicit EffectPresetLibrary(const QString& folder = QString(), QObject* parent = nullptr);
    // Waits for a read in progress; its result is dropped.
    ~EffectPresetLibrary() override;

    // The library on the default folder, made on first use; lives for the whole run.
    static EffectPresetLibrary& shared();
    // $XDG_DATA_HOME/Tonquill/Effect Presets.
    static QString defaultFolder();

    const std::vector<PersonalEffectPreset>& entries() const { return entries_; }
    const QString& folder() const { return folder_; }

    // Starts reading the folder again; the entries follow when it lands. Never fails (an
    // unreadable folder gives no presets).
    void reload();
    // Whether a read has been started whose listing has not landed yet.
    bool reloading() const { return landed_ < started_; }
    // Waits for the latest read and takes its listing now, for callers that need it at once (the
    // command-line modes). The main thread waits on the library's own thread, with no deadline:
    // a read touches local files only, and files that could make it wait are never opened so.
    void waitForReload();
    // Writes the preset atomically (making the folder first): over the file it came from, else as
    // "<ID>.json"; the entry shows at once, then the folder is read again. Throws PluginError.
    void save(const PersonalEffectPreset& preset);
    // Moves the preset's file into "Removed" under a fresh name; the entry goes at once, then the
    // folder is read again. Throws PluginError (also when the file has gone meanwhile).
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
    struct Reader;
    struct Read;
    void land(const std::shared_ptr<Read>& read);

    QString folder_;
    std::vector<PersonalEffectPreset> entries_;
    // Used by the library's thread only, one read at a time.
    std::shared_ptr<Reader> reader_;
    std::shared_ptr<Read> latest_;
    std::uint64_t started_ = 0;
    std::uint64_t landed_ = 0;
    QThreadPool thread_;
};

} // namespace tq
