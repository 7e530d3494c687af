#pragma once
// The program's user settings: one QSettings file under $XDG_CONFIG_HOME ("Lorvane/Brindlewick"),
// holding every key under the name the program gives it. Models take a QSettings pointer so tests
// point them at a private file; the shared instances use this one. Main thread only.
#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace tq {

QSettings& applicationSettings();

// A stored value read as a boolean: a real boolean, or the text QSettings' file format turns a
// boolean into ("true", "false"); none for anything else or nothing stored.
std::optional<bool> storedBool(const QSettings& settings, const QString& key);

// Writes a QSettings file and tells the truth about it. QSettings' own writer can report success
// for a file the disk cut short (a full disk, a file-size limit) and its status, once an error,
// stays one: here every write is checked by reading the file back. A write that did not land
// keeps the settings in memory (the next write tries again), puts back the last file that was
// whole, and is told once, with the system's cause ("Settings could not be saved: No space left on
// device"), until a write succeeds again. The settings' own deferred writes go through save() too.
// Main thread only.
class SettingsSaving : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* failurePrefix = "Settings could not be saved: ";

    explicit SettingsSaving(QSettings& settings, QObject* parent = nullptr);

    // Writes what is pending now. Empty when the file holds the settings, else the message. After
    // a failure the settings stay pending and are written again ten seconds later, unless
    // `retry` is false (at quit: the last whole file then stays as it is).
    QString save(bool retry = true);
    // The message of the failing writes since the last one that worked; empty when the last worked.
    const QString& problem() const { return problem_; }
    // Whether the current failure has been told through the reporter.
    bool told() const { return told_; }
    // Called with the message the first time a write fails after one that worked (or the start).
    void setReporter(std::function<void(const QString&)> reporter) { reporter_ = std::move(reporter); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool fileHoldsSettings() const;
    // The system's cause of a failed write, or empty when writing beside the file works.
    QString cause() const;

    QSettings& settings_;
    QByteArray lastWhole_;
    bool hadFile_ = false;
    QString problem_;
    bool told_ = false;
    std::function<void(const QString&)> reporter_;
    QTimer* retry_ = nullptr;
};

// The watch of applicationSettings(), made with it.
SettingsSaving& applicationSettingsSaving();

} // namespace tq
