#include "platform/audiofile/AudioFileReader.hpp"

#include "main/audio/clip/FileError.hpp"
#include "platform/audiofile/AudioFileLength.hpp"

#include <sndfile.h>

#include "platform/audiofile/FFmpegCalls.hpp"
extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tq {

namespace {

// libsndfile copies the path it is given into a buffer of 1024 bytes and refuses a longer one, so
// the file is opened here and handed over by its descriptor. libsndfile closes it with the
// handle, and also when it refuses the file.
SNDFILE* openForReading(const std::filesystem::path& file, SF_INFO& info) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

constexpr int64_t kInterleavedBlock = 65536;

// What a path names when it is not a regular file, for the refusal.
const char* kindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "an unknown kind of file";
}

// The file a reader reads, held open for the reader's whole life. It is opened once, without
// waiting: opening a FIFO (or reading a device) blocks until something writes to it, so anything
// but a regular file is refused here at once. libsndfile then opens `path()`, the descriptor's
// own entry under /proc, so it reads this very file whatever happens to its name meanwhile;
// FFmpeg reads the descriptor itself and is told the real `name()` only to guess the format by.
// Sorting out the failures every reader shares (missing file, no permission) here also keeps any
// library from wording them its own way.
class OpenedFile {
  public:
    explicit OpenedFile(const std::filesystem::path& file)
        : fd_(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)), name_(file) {
        if (fd_ < 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) throw FileError(FileError::readNoSuchFile);
            if (error == EACCES || error == EPERM) throw FileError(FileError::readNoPermission);
            throw FileError(FileError::readUnknown, std::strerror(error));
        }
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            const int error = errno;
            ::close(fd_);
            throw FileError(FileError::readUnknown, std::strerror(error));
        }
        if (!S_ISREG(status.st_mode)) {
            ::close(fd_);
            if (S_ISDIR(status.st_mode)) throw FileError(FileError::readCorruptFile);
            throw FileError(FileError::readUnknown,
                            std::string("not a regular file: ") + kindOfFile(status.st_mode));
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        const std::string own = "/proc/self/fd/" + std::to_string(fd_);
        // Without /proc the name is all there is (it named a regular file a moment ago).
        path_ = ::access(own.c_str(), R_OK) == 0 ? std::filesystem::path(own) : file;
    }
    ~OpenedFile() { ::close(fd_); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& name() const { return name_; }
    int fd() const { return fd_; }

  private:
    int fd_;
    std::filesystem::path name_;
    std::filesystem::path path_;
};

// ---------------------------------------------------------------------------------------------
// libsndfile

// Linear integer samples, which libsndfile scales to finite floats.
bool holdsIntegers(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        return true;
    default:
        return false;
    }
}

// Formats in which libsndfile seeks to the exact frame: uncompressed samples and FLAC.
bool seeksExactly(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return holdsIntegers(format) || subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE ||
           (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
}

// Starts `threads` workers, the k-th reading the k-th of as many consecutive ranges of `frames`:
// false when the system grants fewer threads (a thread or memory limit), those started left in
// `workers` to finish.
template <class Range>
bool startRanges(std::vector<std::jthread>& workers, int threads, int64_t frames, const Range& range) {
    try {
        for (int k = 0; k < threads; ++k)
            workers.emplace_back(range, frames * k / threads, frames * (k + 1) / threads);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

class SndfileReader final : public AudioFileReader {
  public:
    SndfileReader(SNDFILE* handle, const SF_INFO& info, std::shared_ptr<const OpenedFile> opened)
        : handle(handle), opened(std::move(opened)), file(this->opened->path()),
          splittable(seeksExactly(info.format)), integerSamples(holdsIntegers(info.format)),
          flac((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        channelCount = info.channels;
        sampleRate = info.samplerate;
        frameCount = info.frames;
        exactLength = info.frames != SF_COUNT_MAX;
        if (info.frames == SF_COUNT_MAX) frameCount = 0;
        truncated = soundFileEndsEarly(handle);
    }
    ~SndfileReader() override { sf_close(handle); }

    const char* backend() const override { return "sndfile"; }
    bool samplesAreFinite() const override { return integerSamples; }

    // A handle of its own on this file, placed at `begin`, for one range of a read on several
    // threads; a file that no longer opens or seeks as this one did is refused as damaged.
    std::unique_ptr<SndfileReader> rangeAt(int64_t begin) const {
        SF_INFO info{};
        SNDFILE* part = openForReading(file, info);
        if (!part) throw corruptFileError();
        auto reader = std::make_unique<SndfileReader>(part, info, opened);
        if (reader->frames() != frameCount || reader->channels() != channelCount ||
            sf_seek(part, begin, SEEK_SET) != begin)
            throw corruptFileError();
        return reader;
    }

    // A file of known length in a format that seeks exactly is read as consecutive ranges, each
    // through a handle of its own on its own thread: together exactly the frames of one read
    // from the start. When any range fails, the file goes back to the caller's read in order,
    // with this reader untouched, so that a broken file is refused as such a read refuses it.
    std::optional<int64_t> readThrough(int threads, const BlockCheck& check) override {
        if (threads < 2 || !exactLength || !splittable || delivered > 0 ||
            frameCount < int64_t(threads) * 4096)
            return std::nullopt;
        std::atomic<bool> failed = false;
        const auto readRange = [&](int64_t begin, int64_t end) {
            try {
                const std::unique_ptr<SndfileReader> range = rangeAt(begin);
                SndfileReader& reader = *range;
                std::vector<float> block(size_t(kInterleavedBlock) * size_t(channelCount));
                std::vector<float*> targets(static_cast<size_t>(channelCount));
                for (int ch = 0; ch < channelCount; ++ch)
                    targets[size_t(ch)] = block.data() + size_t(ch) * size_t(kInterleavedBlock);
                for (int64_t at = begin; at < end;) {
                    const int64_t got = reader.read(targets.data(), std::min(end - at, kInterleavedBlock));
                    if (got <= 0) throw corruptFileError();
                    check(targets.data(), got);
                    at += got;
                }
            } catch (...) {
                failed = true;
            }
        };
        {
            std::vector<std::jthread> workers;
            // Without every thread, the ones started finish and the file is read in order.
            if (!startRanges(workers, threads, frameCount, readRange)) failed = true;
        }
        if (failed) return std::nullopt;
        delivered = frameCount;
        return frameCount;
    }

    bool decodesInParallel() const override { return flac && exactLength && !truncated; }

    // As readThrough, the ranges written straight into the caller's channels. Each range takes at
    // least kParallelRange frames, so a short file is read in order.
    bool readInParallel(int threads, float* const* out, const std::function<void(int64_t)>& done) override {
        constexpr int64_t kParallelRange = int64_t(1) << 18;
        threads = int(std::min<int64_t>(threads, frameCount / kParallelRange));
        if (threads < 2 || !decodesInParallel() || delivered > 0) return false;
        std::atomic<bool> failed = false;
        std::atomic<int64_t> read = 0;
        std::mutex lock;
        std::condition_variable finished;
        int running = threads;
        std::exception_ptr stopped;
        const auto readRange = [&](int64_t begin, int64_t end) {
            try {
                const std::unique_ptr<SndfileReader> range = rangeAt(begin);
                SndfileReader& reader = *range;
                std::vector<float*> targets(static_cast<size_t>(channelCount));
                for (int64_t at = begin; at < end && !failed;) {
                    for (int ch = 0; ch < channelCount; ++ch)
                        targets[size_t(ch)] = out[ch] + at;
                    const int64_t got = reader.read(targets.data(), std::min(end - at, kInterleavedBlock));
                    if (got <= 0) throw corruptFileError();
                    if (!integerSamples)
                        for (float* samples : targets)
                            for (int64_t i = 0; i < got; ++i)
                                if (!std::isfinite(samples[i])) throw corruptFileError();
                    at += got;
                    read += got;
                }
            } catch (...) {
                failed = true;
            }
            const std::lock_guard guard(lock);
            --running;
            finished.notify_all();
        };
        {
            std::vector<std::jthread> workers;
            if (!startRanges(workers, threads, frameCount, readRange)) {
                // Without every thread, the ones started finish and the file is read in order.
                failed = true;
                const std::lock_guard guard(lock);
                running -= threads - int(workers.size());
            }
            std::unique_lock guard(lock);
            while (running > 0) {
                finished.wait_for(guard, std::chrono::milliseconds(20));
                if (done && !failed) {
                    guard.unlock();
                    try {
                        done(read);
                    } catch (...) {
                        // The caller stops the read (its progress threw): the ranges end at their
                        // next block, and the exception passes on once they have.
                        stopped = std::current_exception();
                        failed = true;
                    }
                    guard.lock();
                }
            }
        }
        if (stopped) std::rethrow_exception(stopped);
        if (failed) return false;
        delivered = frameCount;
        return true;
    }

    int64_t read(float* const* out, int64_t count) override {
        const int c = channelCount;
        int64_t total = 0;
        while (total < count) {
            // Mono needs no deinterleaving: the library reads straight into the caller's buffer.
            const int64_t want = c == 1 ? count - total : std::min(count - total, kInterleavedBlock);
            if (c > 1 && interleaved.size() < size_t(want * c))
                interleaved.resize(size_t(kInterleavedBlock * c));
            const sf_count_t got = sf_readf_float(handle, c == 1 ? out[0] + total : interleaved.data(), want);
            if (got < 0) throw FileError(FileError::readUnknown, sf_strerror(handle));
            if (c == 2) {
                // Stereo, the common case, with the stride fixed.
                const float* source = interleaved.data();
                float* left = out[0] + total;
                float* right = out[1] + total;
                for (sf_count_t i = 0; i < got; ++i) {
                    left[i] = source[2 * i];
                    right[i] = source[2 * i + 1];
                }
            } else if (c > 2) {
                for (int ch = 0; ch < c; ++ch) {
                    float* target = out[ch] + total;
                    const float* source = interleaved.data() + ch;
                    for (sf_count_t i = 0; i < got; ++i)
                        target[i] = source[i * c];
                }
            }
            total += got;
            if (got < want) {
                // A short read is the end of the file, or a decoding failure the library keeps.
                if (sf_error(handle) != SF_ERR_NO_ERROR)
                    throw FileError(FileError::readUnknown, sf_strerror(handle));
                break;
            }
        }
        delivered += total;
        return total;
    }

  private:
    SNDFILE* handle;
    std::shared_ptr<const OpenedFile> opened;
    std::filesystem::path file;
    bool splittable;
    bool integerSamples;
    bool flac;
    int64_t delivered = 0;
    std::vector<float> interleaved;
};

// ---------------------------------------------------------------------------------------------
// FFmpeg

std::string ffmpegMessage(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, text, sizeof text);
    return text;
}

// The containers FFmpeg reads here: audio files, never a format that opens further resources.
constexpr const char* kAudioFileFormats =
    "wav,w64,aiff,caf,flac,mov,mp3,ogg,aac,matroska,wv,ape,tta,au,ac3,eac3,dts,mpc,mpc8,amr";

// A decoded frame as deinterleaved floats in `out` (grown to fit), with the same scaling FFmpeg's
// own sample format conversion uses. Returns its frames. A frame of another shape than the
// stream's is a damaged file.
int64_t convertFrame(const AVFrame* frame, int channelCount, int rate, std::vector<std::vector<float>>& out) {
    if (frame->ch_layout.nb_channels != channelCount || frame->sample_rate != rate)
        throw FileError(FileError::readCorruptFile);
    const int64_t n = frame->nb_samples;
    const int c = channelCount;
    out.resize(size_t(c));
    for (auto& channel : out)
        if (channel.size() < size_t(n)) channel.resize(size_t(n));
    const auto format = AVSampleFormat(frame->format);
    const bool planar = ff().av_sample_fmt_is_planar(format);
    auto each = [&](auto type, auto toFloat) {
        using T = decltype(type);
        for (int ch = 0; ch < c; ++ch) {
            float* target = out[size_t(ch)].data();
            const T* source = planar ? reinterpret_cast<const T*>(frame->extended_data[ch])
                                     : reinterpret_cast<const T*>(frame->extended_data[0]) + ch;
            const int stride = planar ? 1 : c;
            for (int64_t i = 0; i < n; ++i)
                target[i] = toFloat(source[i * stride]);
        }
    };
    switch (ff().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        each(uint8_t{}, [](uint8_t x) { return float(int(x) - 0x80) * (1.0f / (1 << 7)); });
        break;
    case AV_SAMPLE_FMT_S16:
        each(int16_t{}, [](int16_t x) { return float(x) * (1.0f / (1 << 15)); });
        break;
    case AV_SAMPLE_FMT_S32:
        each(int32_t{}, [](int32_t x) { return float(x) * (1.0f / (1U << 31)); });
        break;
    case AV_SAMPLE_FMT_S64:
        each(int64_t{}, [](int64_t x) { return float(x) * (1.0f / float(INT64_C(1) << 63)); });
        break;
    case AV_SAMPLE_FMT_FLT:
        each(float{}, [](float x) { return x; });
        break;
    case AV_SAMPLE_FMT_DBL:
        each(double{}, [](double x) { return float(x); });
        break;
    default:
        throw FileError(FileError::readCorruptFile);
    }
    return n;
}

class FfmpegReader final : public AudioFileReader {
  public:
    explicit FfmpegReader(std::shared_ptr<const OpenedFile> file) : opened(std::move(file)) {
        try {
            openFile(*opened);
        } catch (...) {
            release();
            throw;
        }
    }
    ~FfmpegReader() override { release(); }

    const char* backend() const override { return "ffmpeg"; }

    int64_t read(float* const* out, int64_t count) override {
        int64_t total = 0;
        while (total < count) {
            if (endFrame && delivered + total >= *endFrame) break;
            if (pendingOffset < pendingFrames) {
                int64_t take = std::min(count - total, pendingFrames - pendingOffset);
                if (endFrame) take = std::min(take, *endFrame - delivered - total);
                for (int ch = 0; ch < channelCount; ++ch)
                    std::memcpy(out[ch] + total, pending[size_t(ch)].data() + pendingOffset,
                                size_t(take) * sizeof(float));
                pendingOffset += take;
                total += take;
                continue;
            }
            if (!decodeMore()) break;
        }
        delivered += total;
        if (total == 0 && delivered < promised) truncated = true;
        return total;
    }

    // Lossless frames decode on their own: the demuxer hands batches of packets to decoders on
    // worker threads, each with its own codec context, and the frames they make add up to the
    // same count as one decoder's. Damaged packets are stepped over as read() steps over them.
    std::optional<int64_t> readThrough(int threads, const BlockCheck& check) override {
        const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
        const bool independent =
            parameters->codec_id == AV_CODEC_ID_ALAC || parameters->codec_id == AV_CODEC_ID_FLAC;
        if (threads < 2 || !independent || endFrame || delivered > 0 || pendingFrames > 0 || flushing)
            return std::nullopt;

        constexpr size_t kBatch = 16;
        using Batch = std::vector<AVPacket*>;
        std::mutex lock;
        std::condition_variable changed;
        std::deque<Batch> queue;
        bool finished = false;
        std::exception_ptr failure;
        std::atomic<int64_t> frames = 0;
        const auto release = [](Batch& batch) {
            for (AVPacket*& packet : batch)
                ff().av_packet_free(&packet);
        };
        const auto fail = [&] {
            const std::lock_guard guard(lock);
            if (!failure) failure = std::current_exception();
            finished = true;
            changed.notify_all();
        };
        const auto work = [&] {
            AVCodecContext* own = nullptr;
            AVFrame* decoded = ff().av_frame_alloc();
            std::vector<std::vector<float>> samples;
            std::vector<const float*> planes;
            Batch batch;
            try {
                own = ff().avcodec_alloc_context3(decoder->codec);
                if (!own || !decoded || ff().avcodec_parameters_to_context(own, parameters) < 0 ||
                    ff().avcodec_open2(own, decoder->codec, nullptr) < 0)
                    throw FileError(FileError::readUnknown, "out of memory");
                const auto drain = [&] {
                    for (;;) {
                        const int result = ff().avcodec_receive_frame(own, decoded);
                        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
                        if (result == AVERROR_INVALIDDATA) continue;
                        if (result < 0) throw FileError(FileError::readUnknown, ffmpegMessage(result));
                        const int64_t n = convertFrame(decoded, channelCount, decoder->sample_rate, samples);
                        ff().av_frame_unref(decoded);
                        planes.assign(samples.size(), nullptr);
                        for (size_t ch = 0; ch < samples.size(); ++ch)
                            planes[ch] = samples[ch].data();
                        check(planes.data(), n);
                        frames += n;
                    }
                };
                for (;;) {
                    {
                        std::unique_lock guard(lock);
                        changed.wait(guard, [&] { return !queue.empty() || finished; });
                        if (failure || queue.empty()) break;
                        batch = std::move(queue.front());
                        queue.pop_front();
                        changed.notify_all();
                    }
                    for (AVPacket* packet : batch) {
                        const int result = ff().avcodec_send_packet(own, packet);
                        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA)
                            throw FileError(FileError::readUnknown, ffmpegMessage(result));
                        drain();
                    }
                    release(batch);
                    batch.clear();
                }
                ff().avcodec_send_packet(own, nullptr);
                drain();
            } catch (...) {
                fail();
            }
            release(batch);
            ff().av_frame_free(&decoded);
            ff().avcodec_free_context(&own);
        };

        std::vector<std::jthread> workers;
        try {
            for (int i = 0; i < threads; ++i)
                workers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads than asked for (a thread or memory limit): those started decode it all,
            // and with none the file is read in order, nothing of it read yet.
            if (workers.empty()) return std::nullopt;
            threads = int(workers.size());
        }
        try {
            Batch batch;
            const auto hand = [&](Batch& full) {
                std::unique_lock guard(lock);
                // A few batches ahead per worker: the file is never held in memory.
                changed.wait(guard, [&] { return queue.size() < size_t(threads) * 2 || finished; });
                if (finished) {
                    release(full);
                    full.clear();
                    return false;
                }
                queue.push_back(std::move(full));
                full.clear();
                changed.notify_all();
                return true;
            };
            for (;;) {
                const int result = ff().av_read_frame(format, packet);
                if (result == AVERROR_EOF) break;
                if (result < 0) throw FileError(FileError::readUnknown, ffmpegMessage(result));
                if (packet->stream_index == streamIndex) {
                    batch.push_back(ff().av_packet_clone(packet));
                    if (!batch.back()) throw FileError(FileError::readUnknown, "out of memory");
                }
                ff().av_packet_unref(packet);
                if (batch.size() == kBatch && !hand(batch)) break;
            }
            if (!batch.empty()) hand(batch);
            release(batch);
        } catch (...) {
            fail();
        }
        {
            const std::lock_guard guard(lock);
            finished = true;
            changed.notify_all();
        }
        workers.clear();
        for (Batch& batch : queue)
            release(batch);
        flushing = true;
        if (failure) std::rethrow_exception(failure);
        delivered = frames;
        if (delivered < promised) truncated = true;
        return int64_t(frames);
    }

  private:
    // FFmpeg's reads and seeks, on the descriptor that was checked, at a position of their own.
    struct Input {
        int fd = -1;
        int64_t position = 0;

        static int read(void* opaque, uint8_t* into, int size) {
            auto& input = *static_cast<Input*>(opaque);
            for (;;) {
                const ssize_t got = ::pread(input.fd, into, size_t(size), off_t(input.position));
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return AVERROR(errno);
                if (got == 0) return AVERROR_EOF;
                input.position += got;
                return int(got);
            }
        }

        static int64_t seek(void* opaque, int64_t offset, int whence) {
            auto& input = *static_cast<Input*>(opaque);
            struct stat status {};
            whence &= ~AVSEEK_FORCE;
            if (whence == AVSEEK_SIZE || whence == SEEK_END) {
                if (::fstat(input.fd, &status) != 0) return AVERROR(errno);
                if (whence == AVSEEK_SIZE) return int64_t(status.st_size);
                offset += int64_t(status.st_size);
            } else if (whence == SEEK_CUR) {
                offset += input.position;
            } else if (whence != SEEK_SET) {
                return AVERROR(EINVAL);
            }
            if (offset < 0) return AVERROR(EINVAL);
            input.position = offset;
            return offset;
        }
    };

    void openFile(const OpenedFile& file) {
        if (!ffmpeg::calls()) throw FileError(FileError::readUnknown, ffmpeg::loadFailure());
        // FFmpeg reads through the descriptor checked when the file was opened, and is given the
        // file's real name only to probe the format by (its extension decides between formats
        // that look alike, such as ADTS AAC behind a large ID3v2 tag). With its own input the name
        // opens nothing: a name that looks like a URL or protocol ("http:", "concat:") changes
        // nothing, and only audio file formats are taken, so that a playlist in disguise (HLS,
        // ffconcat) is refused before it opens anything it names.
        input.fd = file.fd();
        constexpr int bufferSize = 64 * 1024;
        auto* buffer = static_cast<uint8_t*>(ff().av_malloc(bufferSize));
        if (!buffer) throw FileError(FileError::readUnknown, "out of memory");
        io = ff().avio_alloc_context(buffer, bufferSize, 0, &input, &Input::read, nullptr, &Input::seek);
        if (!io) {
            ff().av_free(buffer);
            throw FileError(FileError::readUnknown, "out of memory");
        }
        format = ff().avformat_alloc_context();
        if (!format) throw FileError(FileError::readUnknown, "out of memory");
        format->pb = io;
        AVDictionary* options = nullptr;
        ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
        ff().av_dict_set(&options, "format_whitelist", kAudioFileFormats, 0);
        const std::string url = "file:" + std::filesystem::absolute(file.name()).string();
        // On failure FFmpeg frees the context it was given, but not our input.
        int result = ff().avformat_open_input(&format, url.c_str(), nullptr, &options);
        ff().av_dict_free(&options);
        if (result < 0) throw FileError(FileError::readCorruptFile);
        if (ff().avformat_find_stream_info(format, nullptr) < 0) throw FileError(FileError::readCorruptFile);
        const AVCodec* codec = nullptr;
        streamIndex = ff().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || !codec) throw FileError(FileError::readCorruptFile);
        AVStream* stream = format->streams[streamIndex];
        decoder = ff().avcodec_alloc_context3(codec);
        if (!decoder || ff().avcodec_parameters_to_context(decoder, stream->codecpar) < 0 ||
            ff().avcodec_open2(decoder, codec, nullptr) < 0)
            throw FileError(FileError::readCorruptFile);
        packet = ff().av_packet_alloc();
        frame = ff().av_frame_alloc();
        if (!packet || !frame) throw FileError(FileError::readUnknown, "out of memory");

        channelCount = decoder->ch_layout.nb_channels;
        sampleRate = decoder->sample_rate;
        pending.resize(size_t(std::max(channelCount, 0)));
        exactLength = false;
        if (sampleRate > 0) {
            const AVRational perFrame{1, decoder->sample_rate};
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                frameCount = ff().av_rescale_q(stream->duration, stream->time_base, perFrame);
            else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                frameCount = ff().av_rescale_q(format->duration, AV_TIME_BASE_Q, perFrame);
        }
        // An MP4/QuickTime track states its length exactly (the edit list's span, or the media's):
        // the decoder drops the encoder's priming the first packet names, but the padding an AAC
        // encoder adds after the last sample is decoded like audio and only this length ends it.
        const bool quickTime = std::string_view(format->iformat->name).starts_with("mov");
        if (quickTime && stream->codecpar->codec_id == AV_CODEC_ID_AAC && frameCount > 0)
            endFrame = frameCount;
        // What the header promises: a stream that decodes to less was cut short or is noise.
        uncompressed = ff().av_get_bits_per_sample(stream->codecpar->codec_id) > 0;
        promised = promisedFrames(format, streamIndex);
    }

    void release() {
        if (!format && !io) return; // nothing was opened (FFmpeg may not even be loaded)
        ff().av_frame_free(&frame);
        ff().av_packet_free(&packet);
        ff().avcodec_free_context(&decoder);
        ff().avformat_close_input(&format);
        if (io) {
            // The buffer may have been replaced by FFmpeg: free the one the context holds now.
            ff().av_freep(&io->buffer);
            ff().avio_context_free(&io);
        }
    }

    // Decodes the next frame into `pending`; false at the end of the stream.
    bool decodeMore() {
        while (true) {
            int result = ff().avcodec_receive_frame(decoder, frame);
            if (result == 0) {
                convert();
                ff().av_frame_unref(frame);
                if (pendingFrames > 0) return true;
                continue;
            }
            if (result == AVERROR_EOF) return false;
            if (result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA)
                throw FileError(FileError::readUnknown, ffmpegMessage(result));
            if (flushing) return false;
            result = ff().av_read_frame(format, packet);
            if (result == AVERROR_EOF) {
                flushing = true;
                ff().avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (result < 0) throw FileError(FileError::readUnknown, ffmpegMessage(result));
            if (packet->stream_index == streamIndex) {
                // Uncompressed audio has no damaged frames to step over: a broken packet is a
                // file cut off in the middle of a sample.
                if (uncompressed && (packet->flags & AV_PKT_FLAG_CORRUPT)) truncated = true;
                result = ff().avcodec_send_packet(decoder, packet);
                if (uncompressed && result == AVERROR_INVALIDDATA) truncated = true;
                // A damaged packet of a compressed stream is skipped as FFmpeg's own tools do;
                // anything else is a failure.
                if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) {
                    ff().av_packet_unref(packet);
                    throw FileError(FileError::readUnknown, ffmpegMessage(result));
                }
            }
            ff().av_packet_unref(packet);
        }
    }

    void convert() {
        pendingFrames = convertFrame(frame, channelCount, decoder->sample_rate, pending);
        pendingOffset = 0;
    }

    std::shared_ptr<const OpenedFile> opened;
    Input input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    bool flushing = false;
    std::vector<std::vector<float>> pending;
    int64_t pendingFrames = 0;
    int64_t pendingOffset = 0;
    int64_t delivered = 0;
    // Where the stream's audio ends, when the container says so and decoding goes past it.
    std::optional<int64_t> endFrame;
    int64_t promised = 0;
    bool uncompressed = false;
};

} // namespace

void AudioFileReader::checkOpenable(const std::filesystem::path& file) {
    const OpenedFile opened(file);
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::filesystem::path& name) {
    const auto opened = std::make_shared<const OpenedFile>(name);
    const std::filesystem::path& file = opened->path();
    // Cut inside the headers before the samples: libsndfile can take such a file for an empty one.
    if (containerEndsEarly(file.c_str())) throw corruptFileError();
    SF_INFO info{};
    if (SNDFILE* handle = openForReading(file, info)) {
        // libsndfile takes an MPEG stream's length from its bit rate when no Xing/LAME header
        // states it, and stops reading there: a VBR file would be cut short. FFmpeg decodes to the
        // real end, with the same gapless trimming.
        const int subtype = info.format & SF_FORMAT_SUBMASK;
        const bool mpeg = subtype == SF_FORMAT_MPEG_LAYER_I || subtype == SF_FORMAT_MPEG_LAYER_II ||
                          subtype == SF_FORMAT_MPEG_LAYER_III;
        if (!mpeg) {
            auto reader = std::make_unique<SndfileReader>(handle, info, opened);
            // An empty reading of a sample chunk that holds bytes is a damaged header, not silence.
            if (containerContradictsSamples(file.c_str(), info.frames)) throw corruptFileError();
            return reader;
        }
        sf_close(handle);
    }
    // Headers FFmpeg would read past (0 bits per sample), before it reads noise from them.
    if (containerContradictsSamples(file.c_str(), -1)) throw corruptFileError();
    // What libsndfile does not know or calls malformed goes to FFmpeg, which reads more
    // containers and codecs (M4A with AAC or ALAC among them).
    return std::make_unique<FfmpegReader>(opened);
}

} // namespace tq
