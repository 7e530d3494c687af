#include "main/export/AudioEncode.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tq {

namespace {

constexpr double kHelperInputTimeout = 120;
constexpr double kFinalTimeout = 600;

[[noreturn]] void throwFileError(const std::string& what, int error = errno) {
    throw pluginError(what + " (" + std::strerror(error) + ")");
}

void putLe32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

} // namespace

// A chunk starts at an even offset, so a file of odd length first gets the pad byte its last chunk
// lacks; a file that would outgrow the 32-bit RIFF size is refused instead of being written with a
// wrapped one.
void appendSpatialMark(const std::string& path, SpatialFormat spatial) {
    const std::string_view text = rawValue(spatial);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throwFileError("The exported file could not be marked.");
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throwFileError("The exported file could not be marked.");
    const uint64_t length = uint64_t(info.st_size);
    std::vector<uint8_t> tail;
    if (length % 2) tail.push_back(0);
    const size_t chunkStart = tail.size();
    tail.resize(chunkStart + 8 + text.size() + text.size() % 2, 0);
    std::memcpy(tail.data() + chunkStart, "tqaf", 4);
    putLe32(tail.data() + chunkStart + 4, uint32_t(text.size()));
    std::memcpy(tail.data() + chunkStart + 8, text.data(), text.size());
    const uint64_t newLength = length + tail.size();
    if (length < 12 || newLength - 8 > 0xFFFFFFFFull)
        throw pluginError("The exported WAV file would exceed 4 GiB with its channel mark. Export a shorter "
                          "section or choose a mix.");
    uint8_t riffSize[4];
    putLe32(riffSize, uint32_t(newLength - 8));
    int error = files::writeAll(fd, tail.data(), tail.size(), off_t(length));
    if (!error) error = files::writeAll(fd, riffSize, 4, 4);
    if (error) throwFileError("The exported file could not be marked.", error);
}

namespace {

// Copies `from` into the existing file `to` block by block. The first failing call names the
// cause: a full disk shows as "No space left on device", never as a short copy.
int copyInto(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int error = out < 0 ? errno : 0;
    std::vector<char> block(1 << 20);
    while (!error) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        error = files::writeAll(out, block.data(), size_t(got));
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0 && !error) error = errno;
    return error;
}

// Puts the verified file at its destination through a temporary sibling and a rename: the
// destination is complete or untouched. The scratch file is moved there when both lie on one
// file system (no second copy of a long export) and copied otherwise.
void deliver(const std::string& encoded, const std::filesystem::path& destination) {
    const std::string target = destination.string();
    const std::string temporary = siblingTemporaryPath(target);
    try {
        if (::rename(encoded.c_str(), temporary.c_str()) != 0) {
            if (const int error = copyInto(encoded, temporary))
                throwFileError("The exported file could not be written.", error);
        }
        commitFile(temporary, target);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

// Runs one converter or encoder step whose output goes to the scratch folder. When it fails, what
// the program can see of that folder (read-only, no room for about what the step writes) is named
// after the helper's own line, which stays as the helper gave it.
// `needed` is about what the step writes.
void runStep(const std::string& tool, const std::vector<std::string>& arguments, double timeout,
             unsigned long long needed, const ScratchFolder& scratch) {
    try {
        runAudioTool(tool, arguments, timeout);
    } catch (const PluginError& failure) {
        // Named as the user knows it: the temporary folder the scratch folder lies in.
        const std::string cause =
            folderWriteProblem(std::filesystem::path(scratch.path()).parent_path().string(), needed);
        // The runner names a folder that has no room at all; this one knows how much the step needs.
        if (cause.empty() || std::string_view(failure.what()).find(" cannot be written: ") != std::string_view::npos)
            throw;
        std::string message = failure.what();
        if (!message.empty() && message.back() != '\n') message += ' ';
        throw pluginError(message + cause);
    }
}

// The destination's folder must take a new file: a read-only or forbidden folder is refused
// before the audio is encoded, with the system's word for why.
void checkDestinationFolder(const std::filesystem::path& destination) {
    std::string folder = destination.parent_path().string();
    if (folder.empty()) folder = ".";
    struct statvfs room {};
    int error = 0;
    const std::string name = destination.filename().string();
    if (name.size() > NAME_MAX || destination.string().size() >= PATH_MAX)
        error = ENAMETOOLONG;
    else if (::statvfs(folder.c_str(), &room) == 0 && (room.f_flag & ST_RDONLY))
        error = EROFS;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        error = errno;
    if (error) throwFileError("The exported file could not be written.", error);
}

// The encoded file read back whole, as AudioClip::read reads it (Ogg files decoded by the Ogg
// helper first), with its checks and errors; only the shape is kept, so a long export needs no
// second copy of its audio in memory.
AudioFileShape readBack(const std::string& encoded, AudioExportFormat format, const ScratchFolder& scratch,
                        unsigned long long decodedBytes) {
    if (format != AudioExportFormat::opus && format != AudioExportFormat::ogg) return scanAudioFile(encoded);
    const std::string decoded = scratch.file("decoded.wav");
    runStep(bundledTool("TonquillOgg"), {"decode", encoded, decoded}, kFinalTimeout, decodedBytes, scratch);
    return scanAudioFile(decoded);
}

} // namespace

uint64_t encodeWorkingBytes(int64_t frames, size_t channels, SpatialFormat spatial,
                            const AudioExportOptions& options) {
    // One channel of samples.
    const uint64_t channel = frames > 0 ? uint64_t(frames) * sizeof(float) : 0;
    const bool mono = options.channels == kMonoMix;
    const bool mix = mono || options.channels == kStereoMix;
    uint64_t held = 0, peak = 0;
    size_t count = channels;
    // The stereo mix of three or more channels: two new channels, and for an ambisonic clip the
    // channels its conversion to SN3D scales first.
    if (mix && count >= 3) {
        const uint64_t converted = spatial == SpatialFormat::fuma  ? channel
                                   : spatial == SpatialFormat::n3d ? uint64_t(count - 1) * channel
                                                                   : 0;
        held = 2 * channel;
        peak = converted + held;
        count = 2;
    }
    if (mono && count > 1) {
        peak = std::max(peak, held + channel);
        held = channel;
        count = 1;
    }
    // Normalisation copies every channel it keeps.
    if (options.normalize) peak = std::max(peak, held + uint64_t(count) * channel);
    // The blocks: the WAV written for the converter, the read-back's block and the copy across
    // file systems.
    constexpr uint64_t kStreamedBytes = uint64_t(2) << 20;
    return peak + kStreamedBytes + 65536 * uint64_t(std::max<size_t>(count, 1)) * sizeof(float);
}

void requireMemoryRoom(uint64_t bytes) {
    if (bytes > memoryRoomBytes()) throw pluginError(kMemoryRanOutMessage);
}

void encodeAudio(const AudioClip& source, SpatialFormat spatial, const AudioExportOptions& options,
                 const std::filesystem::path& destination) {
    requireMemoryRoom(encodeWorkingBytes(source.frames(), source.channelCount(), spatial, options));
    const AudioClip clip = options.prepare(source, spatial);
    const AudioExportFormat format = options.format;
    if (lossy(format) && clip.channelCount() > 2)
        throw pluginError("Compressed export requires mono/stereo. Choose Stereo mix or Mono mix.");
    if (spatial != SpatialFormat::discrete && options.channels == kKeepChannels &&
        format != AudioExportFormat::wav)
        throw pluginError("Use WAV to retain ambisonic channel identification, or choose a stereo/mono mix.");
    const int rate = options.outputRate(clip.rate);
    if (!carriesRate(format, rate)) throw pluginError("Choose 32, 44.1 or 48 kHz for MP3/AAC export.");
    if (rate <= 0) throw pluginError("Export verification failed: unexpected sample rate or channels.");

    // A NaN or infinity has no faithful form in any file, float ones included: every converter
    // would silently turn it into noise, silence or full scale.
    const bool floatOutput = options.floatOutput();
    bool exceeds = false;
    for (const Channel& channel : clip.channels) {
        for (float x : *channel) {
            if (!std::isfinite(x))
                throw pluginError(
                    "Audio contains invalid samples (not a number or infinite). Repair or remove "
                    "them before exporting.");
            if (std::fabs(x) > 1.0f) exceeds = true;
        }
    }
    if (exceeds && !floatOutput)
        throw pluginError("Audio exceeds 0 dBFS. Enable Normalise peaks, reduce gain, or export 32-bit float "
                          "WAV/CAF.");

    checkDestinationFolder(destination);
    ScratchFolder scratch;
    const std::string input = scratch.file("input.wav");
    const std::string encoded = scratch.file("encoded." + std::string(ext(format)));
    // Streamed block by block: no second copy of a long export in memory.
    clip.writeWav(input, true, std::nullopt, AudioClip::WavWrite::inPlace);

    const std::string rateText = std::to_string(rate);
    const std::string converter = bundledTool("TonquillConvert");
    const int depth = options.depth();
    // About what each step writes, for naming a full disk when one fails: PCM at the output rate,
    // and a compressed file at a sixteenth of 32-bit float.
    const double outputFrames = double(clip.frames()) * rate / clip.rate;
    const auto pcmBytes = [&](int bits) {
        return (unsigned long long)(outputFrames * double(clip.channelCount()) * bits / 8);
    };
    const unsigned long long compressedBytes = pcmBytes(32) / 16;
    switch (format) {
    case AudioExportFormat::wav:
    case AudioExportFormat::aiff:
    case AudioExportFormat::caf: {
        const char* fileType = format == AudioExportFormat::wav    ? "WAVE"
                               : format == AudioExportFormat::aiff ? "AIFF"
                                                                   : "caff";
        std::string dataFormat;
        if (format == AudioExportFormat::aiff)
            dataFormat = "BEI" + std::to_string(depth);
        else
            dataFormat = floatOutput ? "LEF32" : "LEI" + std::to_string(options.bits);
        std::vector<std::string> arguments{"-f", fileType, "-d", dataFormat + "@" + rateText, "-r", "127"};
        if (!floatOutput && options.dither) arguments.insert(arguments.end(), {"--dither", "1"});
        arguments.insert(arguments.end(), {input, encoded});
        runStep(converter, arguments, kFinalTimeout, pcmBytes(floatOutput ? 32 : depth), scratch);
        break;
    }
    case AudioExportFormat::aac:
        runStep(converter,
                {"-f", "m4af", "-d", "aac@" + rateText, "-r", "127", "-b",
                 std::to_string(int64_t(options.bitrate) * 1000), "-q", "127", "-s", options.vbr ? "2" : "0",
                 input, encoded},
                kFinalTimeout, compressedBytes, scratch);
        break;
    case AudioExportFormat::flac:
    case AudioExportFormat::alac: {
        const std::string quantized = scratch.file("quantized.wav");
        std::vector<std::string> arguments{"-f", "WAVE", "-d", "LEI" + std::to_string(depth) + "@" + rateText,
                                           "-r", "127"};
        if (options.dither) arguments.insert(arguments.end(), {"--dither", "1"});
        arguments.insert(arguments.end(), {input, quantized});
        runStep(converter, arguments, kHelperInputTimeout, pcmBytes(depth), scratch);
        const bool flac = format == AudioExportFormat::flac;
        runStep(converter,
                {"-f", flac ? "flac" : "m4af", "-d", std::string(flac ? "flac" : "alac") + "@" + rateText,
                 "-r", "127", quantized, encoded},
                kFinalTimeout, pcmBytes(depth) / 2, scratch);
        break;
    }
    case AudioExportFormat::mp3:
    case AudioExportFormat::opus:
    case AudioExportFormat::ogg: {
        const std::string resampled = scratch.file("resampled.wav");
        runStep(converter, {"-f", "WAVE", "-d", "LEF32@" + rateText, "-r", "127", input, resampled},
                kHelperInputTimeout, pcmBytes(32), scratch);
        const std::string bitrate = std::to_string(options.bitrate);
        const std::string strategy = options.vbr ? "vbr" : "cbr";
        if (format == AudioExportFormat::mp3) {
            runStep(bundledTool("TonquillMP3"), {resampled, encoded, bitrate, strategy}, kFinalTimeout,
                    compressedBytes, scratch);
        } else {
            runStep(bundledTool("TonquillOgg"),
                    {format == AudioExportFormat::opus ? "opus" : "vorbis", resampled, encoded, bitrate,
                     strategy, numberText(options.effectiveVorbisQuality())},
                    kFinalTimeout, compressedBytes, scratch);
        }
        break;
    }
    }

    if (format == AudioExportFormat::wav && spatial != SpatialFormat::discrete &&
        options.channels == kKeepChannels)
        appendSpatialMark(encoded, spatial);

    const AudioFileShape written = readBack(encoded, format, scratch, pcmBytes(32));
    const bool verified = written.channels >= 1 && written.frames > 0 && std::isfinite(written.rate) &&
                          int64_t(written.rate) == rate && size_t(written.channels) == clip.channelCount() &&
                          std::fabs(double(written.frames) / written.rate - clip.duration()) <= 0.15;
    if (!verified) throw pluginError("Export verification failed: unexpected sample rate or channels.");

    deliver(encoded, destination);
}

std::optional<SpatialFormat> readSpatialTag(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".wav") return std::nullopt;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const uint64_t length = uint64_t(info.st_size);
    if (length < 12) return std::nullopt;
    // Only chunk headers are read, so a large file costs a few small reads, not its size.
    const auto readAt = [fd](void* out, size_t size, uint64_t at) {
        auto* bytes = static_cast<uint8_t*>(out);
        while (size > 0) {
            const ssize_t n = ::pread(fd, bytes, size, off_t(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            size -= size_t(n);
            at += uint64_t(n);
        }
        return true;
    };
    uint64_t offset = 12;
    for (;;) {
        if (length - offset < 8) return std::nullopt;
        uint8_t header[8];
        if (!readAt(header, 8, offset)) return std::nullopt;
        const uint64_t size = uint64_t(header[4]) | uint64_t(header[5]) << 8 | uint64_t(header[6]) << 16 |
                              uint64_t(header[7]) << 24;
        if (length - offset - 8 < size) return std::nullopt;
        if (std::memcmp(header, "tqaf", 4) == 0) {
            // No format name is longer than this; a longer text names none.
            if (size > 64) return std::nullopt;
            std::string text(size_t(size), '\0');
            if (!readAt(text.data(), text.size(), offset + 8)) return std::nullopt;
            return spatialFormatFromRawValue(text);
        }
        offset += 8 + size + size % 2;
        if (offset > length) return std::nullopt;
    }
}

} // namespace tq
