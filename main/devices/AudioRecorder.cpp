#include "main/devices/AudioRecorder.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

constexpr double kMaxSeconds = 600;
constexpr auto kStall = std::chrono::duration<double>(3.0);

QString text(const std::exception& error) {
    return QString::fromStdString(error.what());
}

// Moves the take to the target: flushed, with the permissions of the file it replaces (a new name
// keeps the take's), renamed in one step. False where the target lies on another file system, which
// a rename cannot reach (the rename itself tells, bind mounts included); on failure the take stays.
bool moveTake(const QString& take, const QString& target) {
    const QByteArray from = QFile::encodeName(take), to = QFile::encodeName(target);
    if (const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        struct stat existing {};
        if (::stat(to.constData(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
        ::fsync(fd);
        ::close(fd);
    }
    if (::rename(from.constData(), to.constData()) == 0) return true;
    if (errno == EXDEV) return false;
    throw pluginError("Could not write " + to.toStdString() + ": " + std::strerror(errno));
}

// Copies the take block by block to a temporary sibling of the target, then renames it over the
// target; on failure the target is untouched and nothing is left beside it.
void copyTake(const QString& take, const QString& target) {
    const std::string to = QFile::encodeName(target).toStdString();
    const std::string temporary = siblingTemporaryPath(to);
    const int in = ::open(QFile::encodeName(take).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int failure = in < 0 || out < 0 ? errno : 0;
    std::vector<char> block(1 << 20);
    while (failure == 0) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = errno;
        if (got <= 0) break;
        failure = files::writeAll(out, block.data(), std::size_t(got));
    }
    if (in >= 0) ::close(in);
    if (out >= 0 && ::close(out) != 0 && failure == 0) failure = errno;
    try {
        if (failure != 0) throw pluginError("Could not write " + to + ": " + std::strerror(failure));
        commitFile(temporary, to);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// The path a file has or would have, with links and dot segments of its folder resolved.
QString canonicalTarget(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

} // namespace

AudioRecorder::AudioRecorder(RecorderHost host, AudioHardware& hardware, QSettings& settings, QObject* parent)
    : QObject(parent), host_(std::move(host)), hardware_(hardware), settings_(settings),
      message_(initialMessage()) {}

AudioRecorder::~AudioRecorder() {
    // The take is neither saved nor deleted: it stays in the recovery folder.
    if (timer_) timer_->stop();
    if (stream_) stream_->close();
    if (sink_) sink_->finish();
    if (recording_ || pending_) hardware_.setCaptureActive(false);
}

QString AudioRecorder::initialMessage() {
    return QStringLiteral("Choose an input, then Record. Stop saves a new take and opens it in its own tab.");
}

QString AudioRecorder::recoveryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tonquill/Recordings");
}

QString AudioRecorder::takeName() {
    return QStringLiteral("Recording_") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + u'_' +
           QString::fromStdString(Uuid::random().text()).left(6) + QStringLiteral(".wav");
}

void AudioRecorder::setMessage(const QString& message) {
    publish(message_, message, &AudioRecorder::messageChanged);
}
void AudioRecorder::setChannelMode(int mode) {
    publish(channelMode_, mode, &AudioRecorder::channelModeChanged);
}
void AudioRecorder::setFirstChannel(int channel) {
    publish(firstChannel_, channel, &AudioRecorder::firstChannelChanged);
}

void AudioRecorder::start() {
    if (recording_ || pending_ || (host_.busy && host_.busy())) return;
    if (host_.stopPlayback) host_.stopPlayback();
    hardware_.postStopAuditions();
    if (host_.setBusy) host_.setBusy(true);
    hardware_.setCaptureActive(true);
    publish(pending_, true, &AudioRecorder::pendingChanged);
    setMessage(QStringLiteral("Preparing recording…"));
    requestID_ = Uuid::random();
    // The microphone is always granted on Linux: no permission to wait for.
    begin(requestID_);
}

std::unique_ptr<InputStream> AudioRecorder::openStream(const AudioDeviceInfo& device) {
    auto stream = std::make_unique<InputStream>(
        InputDevice{int(device.id) - 1, device.inputs, device.rate},
        [sink = sink_](const PcmBuffer& buffer) { sink->consume(buffer); },
        [sink = sink_] { sink->fail("The disk could not keep up with the input."); });
    stream->start();
    return stream;
}

void AudioRecorder::begin(const Uuid& id) {
    if (!pending_ || requestID_ != id) return;
    try {
        hardware_.refresh();
        if (hardware_.listState() != AudioHardware::ListState::ready)
            throw pluginError(PortAudioSystem::kNotResponding);
        const AudioDeviceInfo device = hardware_.selected(true);
        const int u = device.inputs;
        const double r = device.rate;
        const int n = channelMode_ != 0 ? channelMode_ : std::min(u, 16);
        const int f = channelMode_ != 0 ? firstChannel_ : 0;
        if (!(f >= 0 && n > 0 && r > 0 && f + n <= u))
            throw pluginError("Choose input channels available on this soundcard.");

        const QString folder = recoveryFolder();
        if (!QDir().mkpath(folder))
            throw pluginError("Could not create the folder " + folder.toStdString() + ".");
        std::vector<int> mapping(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c)
            mapping[size_t(c)] = f + c;
        sink_ = std::make_shared<RecordingSink>((folder + u'/' + takeName()).toStdString(), r, mapping,
                                                kMaxSeconds);
        inputDeviceUID_ = device.uid;
        inputChannelCount_ = u;
        recoveryAttempts_ = 0;
        stream_ = openStream(device);

        publish(pending_, false, &AudioRecorder::pendingChanged);
        publish(recording_, true, &AudioRecorder::recordingChanged);
        publish(elapsed_, 0.0, &AudioRecorder::elapsedChanged);
        publish(peakDB_, -120.0, &AudioRecorder::peakDBChanged);
        publish(clipped_, false, &AudioRecorder::clippedChanged);
        lastFrames_ = 0;
        lastBufferTime_ = clock_();
        publish(recordingFormat_,
                device.name + QStringLiteral(" · ") + QString::number(std::llround(r)) +
                    QStringLiteral(" Hz · 32-bit float · ") + QString::number(n) + QStringLiteral(" ch"),
                &AudioRecorder::recordingFormatChanged);
        setMessage(QStringLiteral("Recording to disk. Input level is controlled by your interface."));
        if (!timer_) {
            timer_ = new QTimer(this);
            timer_->setTimerType(Qt::PreciseTimer);
            timer_->setInterval(100);
            connect(timer_, &QTimer::timeout, this, &AudioRecorder::tick);
        }
        timer_->start();
    } catch (const std::exception& error) {
        fail(text(error));
    }
}

void AudioRecorder::fail(const QString& failure) {
    stop(failure);
    setMessage(failure);
    publish(pending_, false, &AudioRecorder::pendingChanged);
    hardware_.setCaptureActive(false);
    if (host_.setBusy) host_.setBusy(false);
}

void AudioRecorder::tick() {
    if (!recording_ || !sink_) return;
    const RecordingSink::State state = sink_->state();
    publish(elapsed_, double(state.frames) / sink_->format.rate, &AudioRecorder::elapsedChanged);
    publish(peakDB_, 20 * std::log10(std::max(double(state.peak), 0.000001)), &AudioRecorder::peakDBChanged);
    publish(clipped_, state.clipped, &AudioRecorder::clippedChanged);
    const auto now = clock_();
    if (state.frames != lastFrames_) {
        lastFrames_ = state.frames;
        lastBufferTime_ = now;
    }
    if (state.failure)
        return stop(QStringLiteral("Recording stopped: ") + QString::fromStdString(*state.failure) +
                    QStringLiteral(". Captured audio was kept."));
    if (state.frames < state.maxFrames && now - lastBufferTime_ > kStall)
        return stop(QStringLiteral(
            "Input stopped delivering audio. Check your device connection; captured audio was kept."));
    if (state.frames >= state.maxFrames)
        return stop(QStringLiteral("Recording reached the 10-minute / 256 MB take limit."));
    // A stream that ended by itself is this platform's notice of a device or format change.
    if (stream_ && !stream_->active()) configurationChanged();
}

void AudioRecorder::configurationChanged() {
    if (!recording_ || !stream_ || !sink_) return;
    if (stream_->active()) return;
    // PortAudio sees devices come and go only when re-initialised, which needs every stream
    // closed; what the closed stream still held reaches the sink first.
    stream_->close();
    stream_.reset();
    hardware_.refresh();
    const auto& devices = hardware_.devices();
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const AudioDeviceInfo& d) { return d.uid == inputDeviceUID_; });
    if (device == devices.end() || device->rate != sink_->format.rate || device->inputs != inputChannelCount_)
        return stop(QStringLiteral("Recording stopped because the input device or format changed."));
    if (recoveryAttempts_ > 1) return stop(QStringLiteral("The audio device repeatedly stopped recording."));
    ++recoveryAttempts_;
    try {
        stream_ = openStream(*device);
        lastBufferTime_ = clock_();
    } catch (const std::exception& error) {
        stop(QStringLiteral("Could not resume the input: ") + text(error));
    }
}

void AudioRecorder::stop(const std::optional<QString>& reason) {
    if (!recording_ && !pending_ && !sink_) return;
    requestID_ = Uuid::random();
    hardware_.setCaptureActive(false);
    publish(pending_, false, &AudioRecorder::pendingChanged);
    publish(recording_, false, &AudioRecorder::recordingChanged);
    if (timer_) timer_->stop();
    if (stream_) stream_->close();
    stream_.reset();
    const std::shared_ptr<RecordingSink> sink = std::move(sink_);
    sink_.reset();
    if (sink) sink->finish();
    // Loading is refused while busy, so the flag goes before anything opens.
    if (host_.setBusy) host_.setBusy(false);

    if (sink && sink->state().frames > 0) return save(*sink, reason);
    setMessage(reason ? *reason + QStringLiteral(" No audio was captured.")
                      : QStringLiteral("Recording cancelled; no audio captured."));
    if (sink) QFile::remove(QString::fromStdString(sink->url.string()));
}

void AudioRecorder::save(const RecordingSink& sink, const std::optional<QString>& reason) {
    const QString take = QString::fromStdString(sink.url.string());
    // A stop reason stays above whatever the save says, so why the take ended is never lost.
    const QString heading = reason ? *reason + u'\n' : QString();
    FilePanelRequest request;
    request.title = QStringLiteral("Save recorded WAV");
    request.prompt = QStringLiteral("Save recording");
    request.suggestedName = QFileInfo(take).fileName();
    request.nameFilters = {QStringLiteral("WAV audio (*.wav)")};
    const QUrl remembered(settings_.value(kRecordingFolderKey).toString());
    if (remembered.isLocalFile()) request.directory = remembered.toLocalFile();
    const std::optional<QString> chosen = Dialogs::current().savePanel(request);
    QString opened = take;
    if (!chosen || chosen->isEmpty()) {
        setMessage(heading + QStringLiteral("Save cancelled. Your take is safely kept and opened from:\n") +
                   take);
    } else {
        const QString target = QFileInfo(*chosen).absoluteFilePath();
        try {
            // On the take's file system the take itself becomes the file, at once; on another the
            // copy of a long take runs in the background, busy meanwhile.
            if (canonicalTarget(target) != canonicalTarget(take) && !moveTake(take, target))
                return copyInBackground(take, target, reason);
            saved(target, reason);
            opened = target;
        } catch (const std::exception& error) {
            if (host_.open) host_.open(opened);
            return saveFailed(reason, text(error), take);
        }
    }
    if (host_.open) host_.open(opened);
}

void AudioRecorder::saveFailed(const std::optional<QString>& reason, const QString& failure,
                               const QString& take) {
    setMessage((reason ? *reason + u'\n' : QString()) + QStringLiteral("Could not save at that location: ") +
               failure + QStringLiteral(". Your take is safely kept at:\n") + take);
    // The devices tool may be out of sight by now (the take opens as a tab): the status line and an
    // alert say it too.
    if (host_.tell)
        host_.tell(QStringLiteral("The recording could not be saved: ") + failure +
                   QStringLiteral(". Your take is safely kept at ") + take);
    AlertRequest alert;
    alert.message = QStringLiteral("The recording could not be saved.");
    alert.informative =
        failure + QStringLiteral(".\n\nYour take is safely kept in the recording recovery folder:\n") + take;
    alert.buttons = {QStringLiteral("OK")};
    Dialogs::current().alert(alert);
}

void AudioRecorder::saved(const QString& target, const std::optional<QString>& reason) {
    settings_.setValue(kRecordingFolderKey, QUrl::fromLocalFile(QFileInfo(target).absolutePath()).toString());
    setMessage((reason ? *reason : QStringLiteral("Recording saved and opened in a new tab.")) + u'\n' +
               target);
}

void AudioRecorder::copyInBackground(const QString& take, const QString& target,
                                     const std::optional<QString>& reason) {
    if (host_.setBusy) host_.setBusy(true);
    setMessage(QStringLiteral("Saving the recording…"));
    QPointer<AudioRecorder> self(this);
    QThreadPool::globalInstance()->start([self, take, target, reason] {
        QString failure;
        try {
            copyTake(take, target);
            QFile::remove(take);
        } catch (const std::exception& error) {
            failure = text(error);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, take, target, reason, failure] {
                if (!self) return;
                if (self->host_.setBusy) self->host_.setBusy(false);
                if (!failure.isEmpty()) {
                    if (self->host_.open) self->host_.open(take);
                    return self->saveFailed(reason, failure, take);
                }
                self->saved(target, reason);
                if (self->host_.open) self->host_.open(target);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tq

#include "moc_AudioRecorder.cpp"
