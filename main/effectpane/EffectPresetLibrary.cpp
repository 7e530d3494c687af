#include "main/effectpane/EffectPresetLibrary.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/RegularFile.hpp"
#include "main/devices/AudioHardware.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

const QString kRemoved = QStringLiteral("Removed");

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw pluginError("The folder “" + path.toStdString() + "” could not be created.");
}

} // namespace

EffectPresetLibrary::EffectPresetLibrary(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder.isEmpty() ? defaultFolder() : folder) {
    reload();
}

EffectPresetLibrary& EffectPresetLibrary::shared() {
    static EffectPresetLibrary* library = new EffectPresetLibrary();
    return *library;
}

QString EffectPresetLibrary::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tonquill/Effect Presets");
}

void EffectPresetLibrary::reload() {
    std::vector<PersonalEffectPreset> found;
    const QDir dir(folder_);
    const QFileInfoList listing =
        dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : listing) {
        if (info.suffix() != QStringLiteral("json")) continue;
        try {
            // Regular files only, refused without waiting; 64 MiB and more never read.
            const std::vector<std::uint8_t> bytes =
                readRegularFile(local(info.filePath()), effectPresetByteLimit);
            PersonalEffectPreset preset = decodePersonalEffectPreset(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            preset.file = local(info.absoluteFilePath());
            found.push_back(std::move(preset));
        } catch (const std::exception&) {
        }
    }
    entries_ = std::move(found);
    emit changed();
}

void EffectPresetLibrary::save(const PersonalEffectPreset& preset) {
    makeFolder(folder_);
    const std::string text = encodePersonalEffectPreset(preset);
    // Over the file the preset came from while it still lies in this folder; a new preset (or one
    // whose file went elsewhere) takes the name of its id, which is a parsed UUID.
    std::string target = local(QDir(folder_).filePath(QString::fromStdString(preset.id.text()) + ".json"));
    if (!preset.file.empty()) {
        const QFileInfo origin(QFile::decodeName(QByteArray::fromStdString(preset.file)));
        if (origin.absolutePath() == QFileInfo(folder_).absoluteFilePath()) target = preset.file;
    }
    writeFileAtomically(target, text);
    reload();
}

void EffectPresetLibrary::remove(const PersonalEffectPreset& preset) {
    const QString removed = QDir(folder_).filePath(kRemoved);
    makeFolder(removed);
    const std::string source =
        !preset.file.empty()
            ? preset.file
            : local(QDir(folder_).filePath(QString::fromStdString(preset.id.text()) + ".json"));
    const std::string target =
        local(QDir(removed).filePath(QString::fromStdString(Uuid::random().text()) + ".json"));
    // A plain move under a fresh name that never replaces anything; the file is not opened, so
    // whatever lies there now cannot make the move wait.
    if (::syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        throw pluginError(
            "“" + QFileInfo(QFile::decodeName(QByteArray::fromStdString(source))).fileName().toStdString() +
            "” couldn’t be moved to “Removed”: " + std::strerror(error) + ".");
    }
    reload();
}

std::vector<PersonalEffectPreset> EffectPresetLibrary::matching(const RackEffect& effect) const {
    std::vector<PersonalEffectPreset> fitting;
    for (const PersonalEffectPreset& entry : entries_)
        if (compatible(entry.effect, effect)) fitting.push_back(entry);
    std::stable_sort(
        fitting.begin(), fitting.end(), [](const PersonalEffectPreset& a, const PersonalEffectPreset& b) {
            return AudioHardware::nameBefore(QString::fromStdString(a.name), QString::fromStdString(b.name));
        });
    return fitting;
}

bool EffectPresetLibrary::compatible(const RackEffect& a, const RackEffect& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == EffectKind::vst3) return a.vst3 && b.vst3 && a.vst3->classID == b.vst3->classID;
    if (a.kind == EffectKind::audioUnit) {
        if (!a.plugin || !b.plugin) return false;
        if (a.plugin->type != b.plugin->type || a.plugin->subtype != b.plugin->subtype ||
            a.plugin->manufacturer != b.plugin->manufacturer)
            return false;
        return !a.plugin->uri || !b.plugin->uri || *a.plugin->uri == *b.plugin->uri;
    }
    return true;
}

} // namespace tq

#include "moc_EffectPresetLibrary.cpp"
