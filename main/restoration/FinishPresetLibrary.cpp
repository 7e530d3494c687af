#include "main/restoration/FinishPresetLibrary.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/audio/clip/RegularFile.hpp"

#include <QDateTime>
#include <QStandardPaths>

#include <filesystem>
#include <sys/stat.h>

namespace tq {

FinishPresetLibrary::FinishPresetLibrary(std::string path, QObject* parent)
    : QObject(parent), url_(std::move(path)) {
    read();
}

std::string FinishPresetLibrary::defaultPath() {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/Tonquill/Finishing Presets.json"))
        .toStdString();
}

FinishPresetLibrary& FinishPresetLibrary::shared() {
    static FinishPresetLibrary* library = new FinishPresetLibrary(defaultPath());
    return *library;
}

void FinishPresetLibrary::read() {
    try {
        const std::vector<std::uint8_t> bytes = readRegularFile(url_, kFileLimit);
        entries_ =
            decodeFinishPresets(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return;
    } catch (const FileError& error) {
        if (error.code() == FileError::readNoSuchFile) return;
    } catch (const PluginError&) {
    }
    entries_.clear();
    // Only a regular file holds presets worth keeping; a FIFO, device or link is neither opened
    // (renameNoReplace syncs what it moves) nor kept, and the next save replaces it.
    struct stat info {};
    if (::lstat(url_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    blocked_ = !keepAside();
}

bool FinishPresetLibrary::keepAside() {
    const std::filesystem::path file(url_);
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    const std::string stem = file.stem().string() + ".unreadable-" + stamp;
    // Two unreadable files within one second keep both.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = stem + (attempt > 1 ? "-" + std::to_string(attempt) : "") + ".json";
        try {
            if (renameNoReplace(url_, (file.parent_path() / name).string())) {
                notice_ = QStringLiteral("The old presets file could not be read and was kept as %1.")
                              .arg(QString::fromStdString(name));
                return true;
            }
        } catch (const PluginError&) {
            return false;
        }
    }
    return false;
}

void FinishPresetLibrary::save(const FinishPreset& preset) {
    if (blocked_)
        throw pluginError("The presets file could not be read or moved aside, so it was left as it is.");
    std::vector<FinishPreset> list;
    list.reserve(entries_.size() + 1);
    list.push_back(preset);
    list.insert(list.end(), entries_.begin(), entries_.end());

    std::error_code failure;
    const std::filesystem::path folder = std::filesystem::path(url_).parent_path();
    std::filesystem::create_directories(folder, failure);
    if (failure)
        throw pluginError("The folder for finishing presets could not be created: " + failure.message());
    writeFileAtomically(url_, encodeFinishPresets(list));
    entries_ = std::move(list);
    emit entriesChanged();
}

} // namespace tq

#include "moc_FinishPresetLibrary.cpp"
