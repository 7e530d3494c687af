#include "main/commands/QuickActionModel.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/workspace/ApplicationSettings.hpp"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace tq {

namespace {

// The words of a query: lower-cased without regard to the locale, split at any white space.
QStringList queryWords(const QString& query) {
    QStringList words;
    const QString lowered = query.toLower();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= lowered.size(); ++i) {
        const bool space = i == lowered.size() || lowered.at(i).isSpace();
        if (space && start >= 0) {
            words << lowered.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

// Plain code-point order (UTF-16 unit order differs from it above the surrogates).
bool codePointLess(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace

QuickActionModel::QuickActionModel(QSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings ? settings : &applicationSettings()) {
    const QVariant stored = settings_->value(QString::fromLatin1(favoritesKey));
    // The settings file keeps a one-item list as a plain string; anything else is no list.
    if (stored.typeId() == QMetaType::QStringList) {
        const QStringList ids = stored.toStringList();
        favorites_ = QSet<QString>(ids.begin(), ids.end());
    } else if (stored.typeId() == QMetaType::QString) {
        favorites_.insert(stored.toString());
    }
}

void QuickActionModel::setQuery(const QString& value) {
    if (value == query_) return;
    query_ = value;
    emit queryChanged();
}

void QuickActionModel::setSelected(int value) {
    if (value == selected_) return;
    selected_ = value;
    emit selectedChanged();
}

void QuickActionModel::toggle(const QString& id) {
    if (!favorites_.remove(id)) favorites_.insert(id);
    emit favoritesChanged();
    QStringList ids(favorites_.begin(), favorites_.end());
    ids.sort();
    settings_->setValue(QString::fromLatin1(favoritesKey), ids);
}

std::vector<QuickAction> QuickActionModel::filter(const std::vector<QuickAction>& actions) const {
    const QStringList words = queryWords(query_);
    std::vector<QuickAction> kept;
    kept.reserve(actions.size());
    for (const QuickAction& action : actions) {
        const QString text = (action.title + u' ' + action.category + u' ' + action.hint).toLower();
        if (std::all_of(words.begin(), words.end(), [&](const QString& word) { return text.contains(word); }))
            kept.push_back(action);
    }
    std::stable_sort(kept.begin(), kept.end(), [this](const QuickAction& a, const QuickAction& b) {
        const bool favoriteA = favorites_.contains(a.id), favoriteB = favorites_.contains(b.id);
        if (favoriteA != favoriteB) return favoriteA;
        if (a.available != b.available) return a.available;
        if (a.category == b.category) return AudioHardware::nameBefore(a.title, b.title);
        return codePointLess(a.category, b.category);
    });
    return kept;
}

} // namespace tq

#include "moc_QuickActionModel.cpp"
