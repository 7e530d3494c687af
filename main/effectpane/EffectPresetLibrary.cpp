#include "main/effectpane/EffectPresetLibrary.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/devices/AudioHardware.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <optional>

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

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The preset in the open regular file `fd` of `size` bytes. A file whose first token is not an
// object's is refused after its first block, unread beyond it.
PersonalEffectPreset readPresetFile(int fd, std::uint64_t size) {
    constexpr std::size_t block = 65536;
    std::string text;
    bool opening = false;
    for (;;) {
        const std::size_t at = text.size();
        text.resize(at + block);
        const ssize_t got = ::read(fd, text.data() + at, block);
        if (got < 0 && errno == EINTR) {
            text.resize(at);
            continue;
        }
        if (got < 0) throw FileError(FileError::readUnknown);
        text.resize(at + std::size_t(got));
        if (text.size() > size + 1 || text.size() > effectPresetByteLimit)
            throw FileError(FileError::readTooLarge);
        if (!opening) {
            if (const auto first = firstJsonToken(text)) {
                if (*first != '{') throw FileError(FileError::readCorruptFile);
                opening = true;
            }
        }
        if (got == 0) break;
    }
    return decodePersonalEffectPreset(text);
}

} // namespace

// What the library's thread keeps between reads: each file's identity and what it decoded to.
struct EffectPresetLibrary::Reader {
    struct Known {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        std::optional<PersonalEffectPreset> preset; // none: not a preset

        bool same(const struct stat& info) const {
            return device == info.st_dev && inode == info.st_ino && size == info.st_size &&
                   sameTime(modified, info.st_mtim) && sameTime(changed, info.st_ctim);
        }
    };
    std::map<std::string, Known> known; // by file name in the folder

    std::vector<PersonalEffectPreset> read(const QString& folder) {
        std::vector<PersonalEffectPreset> found;
        const QDir dir(folder);
        // Names are taken from the listing, files are opened relative to the folder itself and
        // never through a link: only regular files inside it are read.
        const int at = ::open(local(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) {
            known.clear();
            return found;
        }
        const QStringList names =
            dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        std::map<std::string, Known> kept;
        for (const QString& name : names) {
            if (QFileInfo(name).suffix() != QStringLiteral("json")) continue;
            const std::string file = local(name);
            const int fd =
                ::openat(at, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) continue;
            struct stat info {};
            if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
                std::uint64_t(info.st_size) > effectPresetByteLimit) {
                ::close(fd);
                continue;
            }
            Known entry;
            if (const auto before = known.find(file); before != known.end() && before->second.same(info)) {
                entry = std::move(before->second);
            } else {
                entry.device = info.st_dev;
                entry.inode = info.st_ino;
                entry.size = info.st_size;
                entry.modified = info.st_mtim;
                entry.changed = info.st_ctim;
                try {
                    PersonalEffectPreset preset = readPresetFile(fd, std::uint64_t(info.st_size));
                    preset.file = local(dir.absoluteFilePath(name));
                    entry.preset = std::move(preset);
                } catch (const std::exception&) {
                }
            }
            ::close(fd);
            if (entry.preset) found.push_back(*entry.preset);
            kept.emplace(file, std::move(entry));
        }
        ::close(at);
        known = std::move(kept);
        return found;
    }
};

// One read of the folder: its number and, once done, its listing.
struct EffectPresetLibrary::Read {
    std::uint64_t number = 0;
    std::promise<std::vector<PersonalEffectPreset>> promise;
    std::shared_future<std::vector<PersonalEffectPreset>> listing = promise.get_future().share();
};

EffectPresetLibrary::EffectPresetLibrary(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder.isEmpty() ? defaultFolder() : folder),
      reader_(std::make_shared<Reader>()) {
    thread_.setMaxThreadCount(1);
    reload();
}

EffectPresetLibrary::~EffectPresetLibrary() {
    thread_.clear();
    thread_.waitForDone();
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
    auto read = std::make_shared<Read>();
    read->number = ++started_;
    latest_ = read;
    thread_.start([this, read, reader = reader_, folder = folder_] {
        std::vector<PersonalEffectPreset> listing;
        try {
            listing = reader->read(folder);
        } catch (const std::exception&) {
        }
        read->promise.set_value(std::move(listing));
        QMetaObject::invokeMethod(
            this, [this, read] { land(read); }, Qt::QueuedConnection);
    });
}

void EffectPresetLibrary::waitForReload() {
    if (!latest_) return;
    const std::shared_ptr<Read> read = latest_;
    read->listing.wait();
    land(read);
}

void EffectPresetLibrary::land(const std::shared_ptr<Read>& read) {
    // An older read than one started since, or one already taken, changes nothing.
    if (read->number != started_ || read->number <= landed_) return;
    landed_ = read->number;
    latest_.reset();
    entries_ = read->listing.get();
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
    // The entry as a read will find it; the folder read after it confirms the rest.
    PersonalEffectPreset written = decodePersonalEffectPreset(text);
    written.file = target;
    const auto same = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const PersonalEffectPreset& entry) { return entry.file == target; });
    if (same != entries_.end())
        *same = std::move(written);
    else
        entries_.push_back(std::move(written));
    emit changed();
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
    std::erase_if(entries_, [&](const PersonalEffectPreset& entry) { return entry.file == source; });
    emit changed();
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
