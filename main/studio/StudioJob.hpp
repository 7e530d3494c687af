#pragma once
// The background pattern of Studio's long jobs: `work` runs on the global thread pool over values
// it captured, and `done` gets its result once, queued to the main thread, unless the studio is
// gone by then. `work` must not touch the studio.
#include "main/audio/clip/PluginError.hpp"
#include "main/studio/Studio.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace tq {

// The bytes of `frames` frames of `channels` channels of 32-bit samples (none for no frames).
inline uint64_t sampleBytes(int64_t frames, size_t channels) {
    return frames > 0 ? uint64_t(frames) * uint64_t(channels) * sizeof(float) : 0;
}

// The bytes of a clip's frames in all its channels.
inline uint64_t sampleBytes(const AudioClip& clip) {
    return sampleBytes(clip.frames(), clip.channelCount());
}

// The bytes of the part of `clip` that `region` covers (the whole clip without one).
inline uint64_t sampleBytes(const AudioClip& clip, const std::optional<TimeRange>& region) {
    return sampleBytes(clip.bounds(region).count(), clip.channelCount());
}

// The bytes AudioClip::trim allocates for `region`: none when it covers the whole clip, whose
// buffers it shares.
inline uint64_t trimmedBytes(const AudioClip& clip, const std::optional<TimeRange>& region) {
    const FrameRange frames = clip.bounds(region);
    if (frames.start == 0 && frames.end == clip.frames()) return 0;
    return sampleBytes(frames.count(), clip.channelCount());
}

// An operation's own working memory (what it allocates besides the audio the program holds)
// compared with the room the process has left, before it starts: when the room cannot hold it,
// the status line says memory ran out and the caller starts nothing, rather than leave the kernel
// to end the program halfway through. True when there is room.
inline bool roomForWork(Studio& studio, uint64_t bytes) {
    if (bytes <= memoryRoomBytes()) return true;
    studio.setStatus(QString::fromUtf8(kMemoryRanOutMessage));
    return false;
}

// Runs the part of an edit on the main thread that copies audio: an allocation that fails on the
// way leaves everything as it was and says that memory ran out. True when it ran.
template <class Edit> bool withinMemory(Studio& studio, Edit&& edit) {
    try {
        edit();
        return true;
    } catch (const std::bad_alloc&) {
        studio.setStatus(QString::fromUtf8(kMemoryRanOutMessage));
        return false;
    }
}

// A job whose allocation failed, on the main thread: it ends with the message, nothing committed.
inline void endJobOutOfMemory(Studio& studio) {
    studio.setBusy(false);
    studio.setStatus(QString::fromUtf8(kMemoryRanOutMessage));
}

// A job whose work refused (an operation's own error), on the main thread: it ends with the
// error's words, nothing committed.
inline void endJobRefused(Studio& studio, const std::string& message) {
    studio.setBusy(false);
    studio.setStatus(QString::fromStdString(message));
}

// An allocation that fails in `work` or `done` ends the job with the memory message, an error
// `work` throws with its own message; the program goes on.
template <class Result>
void runJob(Studio* studio, std::function<Result()> work, std::function<void(Studio&, Result&)> done) {
    QPointer<Studio> self(studio);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)]() mutable {
        std::shared_ptr<Result> result;
        try {
            result = std::make_shared<Result>(work());
        } catch (const std::exception& error) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, message = failureMessage(error)]() {
                    if (self) endJobRefused(*self, message);
                },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, done = std::move(done)]() {
                if (!self) return;
                try {
                    done(*self, *result);
                } catch (const std::bad_alloc&) {
                    endJobOutOfMemory(*self);
                }
            },
            Qt::QueuedConnection);
    });
}

// The same for work that may never end (a read from a stalled file system) and may be given up:
// it runs on a thread of its own, since the application waits for the pool's work when it ends,
// and once `abandoned()` holds the thread is left to finish or block by itself, its result
// dropped. `abandoned` is called on that thread.
template <class Result>
void runAbandonableJob(Studio* studio, std::function<Result()> work, std::function<bool()> abandoned,
                       std::function<void(Studio&, Result&)> done) {
    QPointer<Studio> self(studio);
    auto task = [self, work = std::move(work), abandoned = std::move(abandoned), done = std::move(done)]() mutable {
        auto result = std::make_shared<Result>(work());
        QCoreApplication* application = QCoreApplication::instance();
        if (abandoned() || !application) return;
        QMetaObject::invokeMethod(
            application,
            [self, result, done = std::move(done)]() {
                if (self) done(*self, *result);
            },
            Qt::QueuedConnection);
    };
    try {
        std::thread(task).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the process's limit): the pool's threads take it instead.
        QThreadPool::globalInstance()->start(std::move(task));
    }
}

} // namespace tq
