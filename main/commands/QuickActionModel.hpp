#pragma once
// QuickActionModel: what the command palette and the command workspace share about the command
// catalogue: the search text, the highlighted row and the favourite commands, and the one rule that
// turns the catalogue into the searched, ordered list both show. Studio makes one for the life of
// the program (Studio::quickActions). Favourites are read once, at creation, from the settings key
// "Tonquill.quickFavorites" (a string list) and written back whole by every toggle. filter() builds
// one lower-cased search text per command and sorts with a locale-aware title comparison: cheap for
// the catalogue's sixty-odd rows, which it sees on every key stroke. Main thread only.
#include "main/commands/QuickAction.hpp"

#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

class QSettings;

namespace tq {

class QuickActionModel : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* favoritesKey = "Tonquill.quickFavorites";

    // `settings` holds the favourites (the application's settings when null); it must outlive the
    // model. Nothing is written at creation.
    explicit QuickActionModel(QSettings* settings = nullptr, QObject* parent = nullptr);

    const QString& query() const { return query_; }
    void setQuery(const QString& value);
    // The highlighted row of the filtered list; the views keep it in range.
    int selected() const { return selected_; }
    void setSelected(int value);
    const QSet<QString>& favorites() const { return favorites_; }

    // Adds the id to the favourites or removes it, then stores the whole set.
    void toggle(const QString& id);
    // The commands whose title, category and hint hold every word of the query (case-insensitive),
    // ordered: favourites first, then available ones, then by category (code points) and, within a
    // category, by title in natural order (numbers by value). Ties keep catalogue order.
    std::vector<QuickAction> filter(const std::vector<QuickAction>& actions) const;

  signals:
    void queryChanged();
    void selectedChanged();
    void favoritesChanged();

  private:
    QSettings* settings_;
    QString query_;
    int selected_ = 0;
    QSet<QString> favorites_;
};

} // namespace tq
