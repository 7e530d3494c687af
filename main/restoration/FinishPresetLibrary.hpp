#pragma once
// FinishPresetLibrary: the user's own finishing presets, newest first, kept in
// "Finishing Presets.json" in the application's data folder. The file is read once, when the
// library is made, and strictly: one bad element or a file of a newer form leaves the list empty.
// Such a regular file is not overwritten by the next save: it is first renamed aside (without
// replacing anything) and `notice` says where it went, for the panel to show; a FIFO, device or
// link at that path is neither read nor kept. save() writes the whole list
// atomically and only then changes `entries`.
//
// Main thread only; save() writes synchronously (the file is small).
// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/restoration/FinishPreset.hpp"
#endif

#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace tq {

class FinishPresetLibrary : public QObject {
    Q_OBJECT
  public:
    // The largest presets file that is read.
    static constexpr std::uint64_t kFileLimit = 67108864;

    // Reads the file at `path` (a library of its own: tests, or the shared one).
    explicit FinishPresetLibrary(std::string path, QObject* parent = nullptr);

    // The one library of the run, on $XDG_DATA_HOME/Tonquill/Finishing Presets.json; made and read
    // on first use.
    static FinishPresetLibrary& shared();
    static std::string defaultPath();

    const std::vector<FinishPreset>& entries() const { return entries_; }
    const std::string& url() const { return url_; }
    // "The old presets file could not be read and was kept as NAME." after an unreadable file was
    // moved aside; empty otherwise.
    const QString& notice() const { return notice_; }

    // Adds `preset` in front and writes the file; throws PluginError (folder, encoding or write
    // failure) and then leaves both the list and the file as they were.
    void save(const FinishPreset& preset);

  signals:
    void entriesChanged();

  private:
    void read();
    // Moves an unreadable file out of the way of the next save; false when it could not.
    bool keepAside();

    std::string url_;
    std::vector<FinishPreset> entries_;
    QString notice_;
    // An unreadable file is still at url_: a save would replace it.
    bool blocked_ = false;
};

} // namespace tq
