#include "encoders/common/AtomicOutput.hpp"
#include "encoders/common/PcmInput.hpp"
#include "encoders/ogg/OggCodecs.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <opusenc.h>
#include <vector>

namespace tq {

namespace {

// libopusenc writes through these so that the pages land in the temporary output file and a
// failed write is noticed even where the library would not report it.
struct PageSink {
    std::FILE* stream;
    bool failed;
};

int writePages(void* user, const unsigned char* bytes, opus_int32 length) {
    auto* sink = static_cast<PageSink*>(user);
    if (std::fwrite(bytes, 1, static_cast<std::size_t>(length), sink->stream) !=
        static_cast<std::size_t>(length)) {
        sink->failed = true;
        return 1;
    }
    return 0;
}

// The output file is closed by its AtomicOutput, which also checks the close.
int keepOpen(void*) {
    return 0;
}

constexpr int kMinOpusRate = 8000;
constexpr int kMaxOpusRate = 768000;

struct EncoderDeleter {
    void operator()(OggOpusEnc* encoder) const { ope_encoder_destroy(encoder); }
};

} // namespace

bool encodeOpus(const std::string& input, const std::string& output, int kbps, bool constantBitRate) {
    PcmInput source;
    if (!source.open(input)) return false;
    const int channels = source.channels();
    if (channels < 1 || channels > 2) return false;
    // libopusenc resamples any rate to 48 kHz, but far below Opus's lowest rate its resampler
    // runs for minutes and its drain overruns its buffer; above its own limit it refuses.
    if (source.rate() < kMinOpusRate || source.rate() > kMaxOpusRate) return false;
    // libopusenc cannot drain a stream that never received audio (it reads samples it never
    // set and writes an end position nothing holds), and no valid empty Opus file comes of it.
    if (source.frames() == 0) return false;

    const std::int64_t bitsPerSecond = static_cast<std::int64_t>(kbps) * 1000;
    if (bitsPerSecond > std::numeric_limits<opus_int32>::max() ||
        bitsPerSecond < std::numeric_limits<opus_int32>::min())
        return false;

    AtomicOutput file(output);
    if (!file.create("wb")) return false;
    PageSink sink{file.stream(), false};

    OggOpusComments* comments = ope_comments_create();
    if (!comments) return false;
    if (ope_comments_add(comments, kEncoderTag, kEncoderName) != OPE_OK) {
        ope_comments_destroy(comments);
        return false;
    }
    const OpusEncCallbacks callbacks{writePages, keepOpen};
    int error = 0;
    std::unique_ptr<OggOpusEnc, EncoderDeleter> encoder(
        ope_encoder_create_callbacks(&callbacks, &sink, comments, source.rate(), channels, 0, &error));
    ope_comments_destroy(comments);
    if (!encoder) return false;

    // Only the bit rate and the VBR switch are set; every other setting keeps libopus's default.
    if (ope_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(static_cast<opus_int32>(bitsPerSecond))) != OPE_OK)
        return false;
    if (ope_encoder_ctl(encoder.get(), OPUS_SET_VBR(constantBitRate ? 0 : 1)) != OPE_OK) return false;

    std::vector<float> block(static_cast<std::size_t>(channels) * kOggBlockFrames);
    while (!source.atEnd()) {
        const long got = source.read(block.data(), kOggBlockFrames);
        if (got <= 0) return false;
        if (ope_encoder_write_float(encoder.get(), block.data(), static_cast<int>(got)) != OPE_OK)
            return false;
        if (sink.failed) return false;
    }
    if (ope_encoder_drain(encoder.get()) != OPE_OK) return false;
    encoder.reset();
    return !sink.failed && file.commit();
}

} // namespace tq
