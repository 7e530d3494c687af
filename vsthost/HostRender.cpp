#include "encoders/common/AtomicOutput.hpp"
#include "encoders/common/PcmInput.hpp"
#include "encoders/common/SourceFile.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "vsthost/HostOperations.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace tq::host {

namespace {

constexpr int block = vst::Plugin::maxBlock;

// One channel of the whole file. Fresh memory costs a page fault per page on first touch; backed
// by huge pages where the system allows, ten minutes of audio touch a few hundred pages instead
// of tens of thousands. Zero-filled.
class ChannelBuffer {
  public:
    explicit ChannelBuffer(size_t frames) {
        constexpr size_t huge = size_t(2) << 20;
        bytes_ = std::max<size_t>(huge, (frames * sizeof(float) + huge - 1) / huge * huge);
        void* memory = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        ::madvise(memory, bytes_, MADV_HUGEPAGE);
        data_ = static_cast<float*>(memory);
    }
    ~ChannelBuffer() { ::munmap(data_, bytes_); }
    ChannelBuffer(const ChannelBuffer&) = delete;
    ChannelBuffer& operator=(const ChannelBuffer&) = delete;
    float* data() { return data_; }

  private:
    float* data_ = nullptr;
    size_t bytes_ = 0;
};

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, FileCloser>;

// The container follows the output's extension, as the platform writer does; WAV otherwise.
int outputFormat(const std::string& path) {
    std::string extension;
    if (const size_t dot = path.find_last_of('.');
        dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        extension = path.substr(dot + 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    if (extension == "aif" || extension == "aiff" || extension == "aifc") {
        return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    }
    if (extension == "caf") {
        return SF_FORMAT_CAF | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
    }
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
}

// Names an Ogg file of more than one stream, such as a chain, of which libsndfile would decode
// only the first link; the shared input refuses it (and anything but a regular file) in any case.
void checkSource(const std::string& path) {
    if (oggHasSeveralStreams(path)) {
        throw vst::VSTFailure("Cannot read processing input. Chained Ogg streams are not supported.");
    }
}

} // namespace

void renderFile(vst::Plugin& plugin, const std::string& inputPath, const std::string& outputPath) {
    // The helpers' shared input: a file cut short or holding non-finite samples is refused.
    checkSource(inputPath);
    PcmInput input;
    if (!input.open(inputPath)) {
        throw vst::VSTFailure("Cannot read processing input.");
    }
    const int64_t frames = input.frames();
    const double rate = input.rate();
    const int channels = input.channels();
    if (frames <= 0 || static_cast<double>(frames) > rate * 600.0 || channels < 1 || channels > 2) {
        throw vst::VSTFailure("VST3 source exceeds mono/stereo or 10 minute limit.");
    }

    // The whole file in memory, one buffer per channel. The output is written into the same
    // buffers: output frame t is stored only after input frame t + latency has been consumed.
    std::vector<std::unique_ptr<ChannelBuffer>> audio;
    for (int c = 0; c < channels; ++c) {
        audio.push_back(std::make_unique<ChannelBuffer>(size_t(frames)));
    }
    {
        std::vector<float> interleaved(static_cast<size_t>(block) * 64 * size_t(channels));
        const long chunk = static_cast<long>(interleaved.size()) / channels;
        for (int64_t at = 0; at < frames;) {
            const long got = input.read(interleaved.data(), chunk);
            if (got <= 0) {
                throw vst::VSTFailure("Cannot decode processing input.");
            }
            for (long i = 0; i < got; ++i) {
                for (int c = 0; c < channels; ++c) {
                    audio[size_t(c)]->data()[at + i] = interleaved[size_t(i * channels + c)];
                }
            }
            at += got;
        }
    }

    plugin.setup(rate, channels, true);
    const auto latency = static_cast<int32_t>(plugin.processor()->getLatencySamples());
    if (latency < 0 || static_cast<double>(latency) > rate * 10.0) {
        throw vst::VSTFailure("Effect latency exceeds 10 seconds.");
    }

    std::vector<float> inputBlocks(size_t(block) * 2);
    std::vector<float> outputBlocks(size_t(block) * 2);
    float* in[2] = {inputBlocks.data(), inputBlocks.data() + block};
    float* out[2] = {outputBlocks.data(), outputBlocks.data() + block};
    // Silence follows the end of the file, so that the effect's latency flushes out.
    const int64_t total = frames + latency;
    for (int64_t offset = 0; offset < total; offset += block) {
        const int n = static_cast<int>(std::min<int64_t>(total - offset, block));
        for (int c = 0; c < channels; ++c) {
            std::fill(in[c], in[c] + block, 0.0f);
            std::fill(out[c], out[c] + block, 0.0f);
            if (offset < frames) {
                const int64_t count = std::min<int64_t>(frames - offset, n);
                std::copy_n(audio[size_t(c)]->data() + offset, count, in[c]);
            }
        }
        plugin.process(in, out, n, true);
        // Output frames before the latency are dropped; what is kept must be finite.
        const int64_t first = std::max<int64_t>(0, latency - offset);
        const int64_t last = std::min<int64_t>(n, frames + latency - offset);
        for (int c = 0; c < channels; ++c) {
            float* target = audio[size_t(c)]->data();
            for (int64_t i = first; i < last; ++i) {
                const float sample = out[c][i];
                if (!std::isfinite(sample)) {
                    throw vst::VSTFailure("Effect returned invalid samples.");
                }
                target[offset + i - latency] = sample;
            }
        }
    }

    SF_INFO written{};
    written.samplerate = input.rate();
    written.channels = channels;
    written.format = outputFormat(outputPath);
    // The rendered file appears only when complete; a file already at the path survives a failure.
    AtomicOutput file(outputPath);
    if (!file.create("wb")) {
        throw vst::VSTFailure("Cannot write rendered audio.");
    }
    SoundFile output(sf_open_fd(fileno(file.stream()), SFM_WRITE, &written, SF_FALSE));
    if (!output) {
        throw vst::VSTFailure("Cannot write rendered audio.");
    }
    // Only the samples: no peak chunk for the caller to skip.
    sf_command(output.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    std::vector<float> interleaved(static_cast<size_t>(block) * 64 * size_t(channels));
    const sf_count_t chunk = static_cast<sf_count_t>(interleaved.size()) / channels;
    bool ok = true;
    for (int64_t at = 0; ok && at < frames;) {
        const sf_count_t count = std::min<sf_count_t>(chunk, frames - at);
        for (sf_count_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                interleaved[size_t(i * channels + c)] = audio[size_t(c)]->data()[at + i];
            }
        }
        ok = sf_writef_float(output.get(), interleaved.data(), count) == count;
        at += count;
    }
    ok = sf_close(output.release()) == 0 && ok;
    if (!ok || !file.commit()) {
        throw vst::VSTFailure("Cannot write rendered audio.");
    }
}

} // namespace tq::host
