#pragma once
// RecentItems: the recently opened or saved audio files and projects, most recent first, kept
// across launches under "Tonquill.RecentItems.v1" as the UTF-8 bytes of a JSON array of
// {"path", "project"} objects. At most 20 entries of each kind after a record, at most 40 taken
// from the store. A corrupt stored value loads as an empty list and stays until the next save.
// A record is written to the settings a moment later (one write for the files of one load, and
// none in the middle of a document's arrival: every write of the settings file waits for the
// disk); a store made on the same settings meanwhile, the store's end and the application's quit
// write it at once. A store made without settings keeps its list in memory only (self-tests, the
// large-import check). Main thread only.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class QSettings;

namespace tq {

struct RecentEntry {
    // Absolute and canonical: symbolic links resolved, "." and ".." removed.
    QString path;
    bool project = false;
    bool operator==(const RecentEntry&) const = default;
};

class RecentItems : public QObject {
    Q_OBJECT
  public:
    // `settings` (not owned) may be null: the list then lives in memory only.
    explicit RecentItems(QSettings* settings = nullptr, QObject* parent = nullptr);
    ~RecentItems() override;

    // The store every Studio starts with, on the application's settings.
    static std::shared_ptr<RecentItems> shared();
    static QString key() { return QStringLiteral("Tonquill.RecentItems.v1"); }

    const std::vector<RecentEntry>& items() const { return items_; }
    void setItems(std::vector<RecentEntry> items);
    // Puts the file at the front (one entry per canonical path, whatever its kind) and saves it a
    // moment later.
    void record(const QString& path, bool project);
    void record(const QUrl& url, bool project) { record(url.toLocalFile(), project); }
    // Writes the list to the settings now (a record waiting to be written is then written too).
    void save();
    void clear();

  signals:
    void itemsChanged();

  private:
    std::vector<RecentEntry> items_;
    QSettings* settings_;
    // The stored form of the list as the last record left it, until it is written (never empty:
    // an empty list is "[]"); empty when nothing waits to be written.
    QByteArray unsaved_;
    QByteArray stored() const;
    void write(const QByteArray& value);
    void writePending();
};

} // namespace tq
