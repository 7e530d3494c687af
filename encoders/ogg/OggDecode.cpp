#include "encoders/common/AtomicOutput.hpp"
#include "encoders/common/SourceFile.hpp"
#include "encoders/ogg/OggCodecs.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <opusfile.h>
#include <sndfile.h>
#include <vector>
#include <vorbis/vorbisfile.h>

namespace tq {

namespace {

// Streams that would not fit the application's import limits are refused here already.
constexpr int kMaxChannels = 16;
constexpr long kMinRate = 8000;
constexpr double kMaxSeconds = 600.0;
constexpr std::int64_t kMaxSamples = 0x4000000;

// One opened Ogg stream, Opus or Vorbis, read block by block as interleaved floats.
class OggSource {
  public:
    OggSource() = default;
    OggSource(const OggSource&) = delete;
    OggSource& operator=(const OggSource&) = delete;
    ~OggSource() {
        if (opus_) op_free(opus_);
        if (vorbisOpen_) ov_clear(&vorbis_);
    }

    // Opus first; a file opusfile accepts is never handed to vorbisfile, even when refused.
    bool open(const std::string& path) {
        // Before the decoders open it: a FIFO would block them for as long as nothing writes.
        if (!isRegularFile(path)) return false;
        opus_ = op_open_file(path.c_str(), nullptr);
        if (opus_) {
            if (op_link_count(opus_) != 1) return false;
            channels_ = op_channel_count(opus_, -1);
            total_ = op_pcm_total(opus_, -1);
            rate_ = 48000; // opusfile always decodes at 48 kHz
            return true;
        }
        if (ov_fopen(path.c_str(), &vorbis_) != 0) return false;
        vorbisOpen_ = true;
        if (ov_streams(&vorbis_) != 1) return false;
        const vorbis_info* info = ov_info(&vorbis_, -1);
        if (!info) return false;
        channels_ = info->channels;
        rate_ = info->rate;
        total_ = ov_pcm_total(&vorbis_, -1);
        return true;
    }

    int channels() const { return channels_; }
    long rate() const { return rate_; }
    std::int64_t total() const { return total_; }

    // Fills `interleaved` (channels x kOggBlockFrames) and returns the frames read, 0 at the end,
    // and -1 on a decoding error or a block from any link but the first.
    long read(float* interleaved) {
        if (opus_) {
            int link = -1;
            const int got = op_read_float(opus_, interleaved, channels_ * kOggBlockFrames, &link);
            if (got < 0 || (got > 0 && link != 0)) return -1;
            return got;
        }
        float** planes = nullptr;
        int link = -1;
        const long got = ov_read_float(&vorbis_, &planes, kOggBlockFrames, &link);
        if (got < 0 || (got > 0 && link != 0)) return -1;
        for (int c = 0; c < channels_; ++c)
            for (long i = 0; i < got; ++i)
                interleaved[i * channels_ + c] = planes[c][i];
        return got;
    }

  private:
    OggOpusFile* opus_ = nullptr;
    OggVorbis_File vorbis_{};
    bool vorbisOpen_ = false;
    int channels_ = 0;
    long rate_ = 0;
    std::int64_t total_ = 0;
};

bool withinImportLimits(int channels, long rate, std::int64_t total) {
    if (channels < 1 || channels > kMaxChannels) return false;
    if (rate < kMinRate || rate > INT_MAX) return false;
    if (total < 1) return false;
    if (static_cast<double>(total) / static_cast<double>(rate) > kMaxSeconds) return false;
    return static_cast<std::int64_t>(channels) * total <= kMaxSamples;
}

// The container comes from the output's extension, as a platform writer would choose it.
int floatFormatFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int major = 0;
    if (extension == "wav" || extension == "wave")
        major = SF_FORMAT_WAV;
    else if (extension == "aif" || extension == "aiff" || extension == "aifc")
        major = SF_FORMAT_AIFF;
    else if (extension == "caf")
        major = SF_FORMAT_CAF;
    else if (extension == "w64")
        major = SF_FORMAT_W64;
    else if (extension == "rf64")
        major = SF_FORMAT_RF64;
    return major ? (major | SF_FORMAT_FLOAT) : 0;
}

bool allFinite(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i])) return false;
    return true;
}

} // namespace

bool decodeOgg(const std::string& input, const std::string& output) {
    OggSource source;
    if (!source.open(input)) return false;
    const int channels = source.channels();
    if (!withinImportLimits(channels, source.rate(), source.total())) return false;

    SF_INFO info{};
    info.samplerate = static_cast<int>(source.rate());
    info.channels = channels;
    info.format = floatFormatFor(output);
    if (!info.format || !sf_format_check(&info)) return false;

    AtomicOutput file(output);
    if (!file.create("wb")) return false;
    SNDFILE* writer = sf_open_fd(fileno(file.stream()), SFM_WRITE, &info, SF_FALSE);
    if (!writer) return false;
    // No PEAK chunk: the reader has no use for it and it costs a pass over every sample.
    sf_command(writer, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    std::vector<float> block(static_cast<std::size_t>(channels) * kOggBlockFrames);
    std::int64_t written = 0;
    bool ok = true;
    for (;;) {
        const long got = source.read(block.data());
        if (got == 0) {
            // A stream that ends short of the length it announced is damaged.
            ok = written == source.total();
            break;
        }
        if (got < 0 || written + got > source.total() ||
            !allFinite(block.data(), static_cast<std::size_t>(got) * channels) ||
            sf_writef_float(writer, block.data(), got) != got) {
            ok = false;
            break;
        }
        written += got;
    }
    ok = sf_close(writer) == 0 && ok;
    return ok && file.commit();
}

} // namespace tq
