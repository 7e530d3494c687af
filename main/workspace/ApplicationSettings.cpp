#include "main/workspace/ApplicationSettings.hpp"

#include "encoders/common/FileWrites.hpp"

#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tq {

namespace {

struct SharedSettings {
    QSettings settings{QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lorvane"),
                       QStringLiteral("Brindlewick")};
    SettingsSaving saving{settings};
};

SharedSettings& sharedSettings() {
    static SharedSettings shared;
    return shared;
}

} // namespace

QSettings& applicationSettings() {
    return sharedSettings().settings;
}

SettingsSaving& applicationSettingsSaving() {
    return sharedSettings().saving;
}

std::optional<bool> storedBool(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("true")) return true;
        if (value.toString() == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

namespace {

QByteArray settingsFileBytes(const QString& path, bool* exists = nullptr) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (exists) *exists = opened;
    return opened ? file.readAll() : QByteArray();
}

} // namespace

SettingsSaving::SettingsSaving(QSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    lastWhole_ = settingsFileBytes(settings.fileName(), &hadFile_);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(10000);
    connect(retry_, &QTimer::timeout, this, [this] { save(); });
    settings.installEventFilter(this);
}

bool SettingsSaving::eventFilter(QObject* watched, QEvent* event) {
    // QSettings writes its changes when it sees this event it posted to itself; the write is made
    // here instead, so that its outcome is checked.
    if (watched == &settings_ && event->type() == QEvent::UpdateRequest) {
        // After a failure the next try waits for its timer: a full disk is not written to at
        // every change.
        if (!retry_->isActive()) save();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Read from the bytes on disk: another QSettings over the same file would share this one's values
// in memory. The file format writes one line per key, ending with a line feed, so a write cut
// short lacks keys or its final line feed.
bool SettingsSaving::fileHoldsSettings() const {
    bool exists = false;
    const QByteArray bytes = settingsFileBytes(settings_.fileName(), &exists);
    const qsizetype keys = settings_.allKeys().size();
    if (!exists || bytes.isEmpty()) return keys == 0;
    if (!bytes.endsWith('\n')) return false;
    qsizetype lines = 0;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.isEmpty() && !line.startsWith('[')) ++lines;
    return lines == keys;
}

// What the system says of writing the file's folder: a read-only or forbidden folder, a file-size
// limit, or a write of a little more than the settings take, tried beside the file.
QString SettingsSaving::cause() const {
    const std::string path = QFile::encodeName(settings_.fileName()).toStdString();
    const std::string folder = files::folderOf(path);
    int error = 0;
    struct statvfs room {};
    if (::statvfs(folder.c_str(), &room) == 0 && (room.f_flag & ST_RDONLY)) error = EROFS;
    if (!error && ::access(folder.c_str(), W_OK | X_OK) != 0) error = errno;
    // About what the file takes with every value: the probe must not fail where the file fits.
    std::size_t probeSize = 64;
    for (const QString& key : settings_.allKeys()) {
        const QVariant value = settings_.value(key);
        const qsizetype length = value.typeId() == QMetaType::QByteArray ? value.toByteArray().size()
                                                                          : value.toString().toUtf8().size();
        probeSize += std::size_t(key.toUtf8().size() + length + length / 4 + 16);
    }
    rlimit limit {};
    if (!error && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < rlim_t(probeSize))
        error = EFBIG;
    if (!error) {
        std::string probe = files::temporaryPattern(path, ".probe-");
        const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
        if (fd < 0) {
            error = errno;
        } else {
            const std::string zeros(probeSize, '\0');
            error = files::writeAll(fd, zeros.data(), zeros.size());
            if (::close(fd) != 0 && !error) error = errno;
            ::unlink(probe.c_str());
        }
    }
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

QString SettingsSaving::save(bool retry) {
    settings_.sync();
    // QSettings' status, once an error, stays one: what the system says now decides.
    const bool suspect = !fileHoldsSettings() || settings_.status() != QSettings::NoError;
    const QString failure = suspect ? cause() : QString();
    if (failure.isEmpty()) {
        lastWhole_ = settingsFileBytes(settings_.fileName(), &hadFile_);
        problem_.clear();
        told_ = false;
        retry_->stop();
        return {};
    }
    problem_ = QString::fromLatin1(failurePrefix) + failure;
    // What the cut write left is neither the old settings nor the new: the last whole file goes
    // back, and the values in memory are set again so that the next write holds them all.
    const std::string path = QFile::encodeName(settings_.fileName()).toStdString();
    if (hadFile_ && settingsFileBytes(settings_.fileName()) != lastWhole_)
        files::writeBesideThenRename(path, std::string_view(lastWhole_.constData(), size_t(lastWhole_.size())));
    if (retry) {
        retry_->start();
        const QStringList keys = settings_.allKeys();
        for (const QString& key : keys)
            settings_.setValue(key, settings_.value(key));
    }
    if (!told_) {
        told_ = true;
        if (reporter_) reporter_(problem_);
    }
    return problem_;
}

} // namespace tq
