#include "main/documents/RecentItems.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/workspace/ApplicationSettings.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

namespace tq {

namespace {

constexpr std::size_t perKind = 20;
constexpr std::size_t loaded = 40;
// How long a record waits before it is written.
constexpr int saveDelayMs = 200;

// The stores whose last record has not been written yet (main thread only).
std::vector<RecentItems*>& unsavedStores() {
    static std::vector<RecentItems*> stores;
    return stores;
}

// Standardised, then with symbolic links resolved; a file that is gone keeps its clean path.
QString canonicalPath(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() ? clean : canonical;
}

} // namespace

RecentItems::RecentItems(QSettings* settings, QObject* parent) : QObject(parent), settings_(settings) {
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { writePending(); });
    // What another store has recorded on the same settings is written before this one reads them.
    const std::vector<RecentItems*> unsaved = unsavedStores();
    for (RecentItems* other : unsaved)
        if (other->settings_ == settings_) other->writePending();
    if (!settings_ || !settings_->contains(key())) return;
    try {
        const QByteArray bytes = settings_->value(key()).toByteArray();
        if (!jsonNestingWithin(std::string_view(bytes.constData(), std::size_t(bytes.size())))) return;
        const nlohmann::json array = nlohmann::json::parse(bytes.begin(), bytes.end());
        if (!array.is_array()) return;
        std::vector<RecentEntry> items;
        for (const nlohmann::json& element : array) {
            if (!element.is_object() || !element.contains("path") || !element.contains("project") ||
                !element["path"].is_string() || !element["project"].is_boolean())
                return;
            // Stored by another version or by hand: "." and ".." are taken out as a record does,
            // so the entry and a new record of its file are one entry. (No file system look-up at
            // launch: a path on a mount that does not answer would hold the window.)
            const QString path = QDir::cleanPath(QString::fromStdString(element["path"].get<std::string>()));
            if (std::any_of(items.begin(), items.end(), [&](const RecentEntry& e) { return e.path == path; }))
                continue;
            items.push_back({path, element["project"].get<bool>()});
        }
        if (items.size() > loaded) items.resize(loaded);
        items_ = std::move(items);
    } catch (const nlohmann::json::exception&) {
        // Not JSON: the list starts empty and the stored value stays until the next save.
    }
}

RecentItems::~RecentItems() {
    writePending();
}

std::shared_ptr<RecentItems> RecentItems::shared() {
    static std::shared_ptr<RecentItems> store = std::make_shared<RecentItems>(&applicationSettings());
    return store;
}

void RecentItems::setItems(std::vector<RecentEntry> items) {
    if (items == items_) return;
    items_ = std::move(items);
    emit itemsChanged();
}

void RecentItems::record(const QString& path, bool project) {
    const QString canonical = canonicalPath(path);
    std::vector<RecentEntry> items{{canonical, project}};
    std::size_t projects = project ? 1 : 0, audio = project ? 0 : 1;
    for (const RecentEntry& entry : items_) {
        if (entry.path == canonical) continue;
        std::size_t& count = entry.project ? projects : audio;
        if (++count <= perKind) items.push_back(entry);
    }
    items_ = std::move(items);
    emit itemsChanged();
    if (!settings_) return;
    // Without an event loop on this thread to run the timer, at once.
    if (!QCoreApplication::instance() || thread() != QThread::currentThread()) return save();
    const bool waiting = !unsaved_.isEmpty();
    unsaved_ = stored();
    if (waiting) return;
    unsavedStores().push_back(this);
    QTimer::singleShot(saveDelayMs, this, [this] { writePending(); });
}

QByteArray RecentItems::stored() const {
    nlohmann::json array = nlohmann::json::array();
    for (const RecentEntry& entry : items_)
        array.push_back({{"path", entry.path.toStdString()}, {"project", entry.project}});
    const std::string text = array.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

void RecentItems::writePending() {
    if (unsaved_.isEmpty()) return;
    std::erase(unsavedStores(), this);
    write(std::exchange(unsaved_, {}));
}

void RecentItems::write(const QByteArray& value) {
    if (!settings_) return;
    settings_->setValue(key(), value);
    settings_->sync();
}

void RecentItems::save() {
    if (!unsaved_.isEmpty()) {
        unsaved_.clear();
        std::erase(unsavedStores(), this);
    }
    write(stored());
}

void RecentItems::clear() {
    setItems({});
    save();
}

} // namespace tq

#include "moc_RecentItems.cpp"
