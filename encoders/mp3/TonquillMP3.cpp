// TonquillMP3: encodes a mono or stereo PCM file to MP3 with LAME for export, with the Xing/LAME
// information tag in the first frame. One operation per process:
//
//   TonquillMP3 <input> <output> <kbps> <"vbr" | other word for constant bit rate>
//
// Exit 0 on success, 2 without a message on a wrong argument count, 1 after a failure with one
// line on standard error (none when the output file cannot be created).

#include "encoders/common/ArgumentNumbers.hpp"
#include "encoders/common/AtomicOutput.hpp"
#include "encoders/common/FileWrites.hpp"
#include "encoders/common/PcmInput.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <lame/lame.h>
#include <memory>
#include <vector>

namespace {

constexpr long kBlockFrames = 8192;
constexpr int kMpegRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// LAME scales float input to 16-bit full scale and asserts on what overflows its analysis; samples
// this far beyond full scale (+90 dB) are damage, not audio.
constexpr float kLargestSample = 32768.0f;
// LAME's worst case for one block is 1.25 x frames + 7200 bytes.
constexpr int kMp3BufferBytes = 20000;

// LAME reports to standard error by default; the caller expects nothing there but our one line.
void quiet(const char*, va_list) {}

int fail(const char* message) {
    std::fputs(message, stderr);
    return 1;
}

struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

bool writeAll(std::FILE* stream, const unsigned char* bytes, int count) {
    return count == 0 ||
           std::fwrite(bytes, 1, static_cast<std::size_t>(count), stream) == static_cast<std::size_t>(count);
}

int run(int argc, char** argv) {
    if (argc != 5) return 2;
    tq::PcmInput source;
    // A source of no frames has nothing to encode: an empty header, or one whose sample data the
    // reader could not find, which would otherwise pass as a silent success.
    if (!source.open(argv[1]) || source.frames() <= 0) return fail("Cannot read MP3 source.\n");
    source.refuseSamplesBeyond(kLargestSample);
    const int channels = source.channels();
    if (channels < 1 || channels > 2) return fail("MP3 requires mono/stereo.\n");
    // No resampling: only the rates MPEG audio defines can be written, whatever LAME lets through.
    if (std::find(std::begin(kMpegRates), std::end(kMpegRates), source.rate()) == std::end(kMpegRates))
        return fail("Invalid MP3 encoding settings.\n");

    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame) return fail("MP3 encoding failed.\n");
    lame_set_errorf(lame.get(), quiet);
    lame_set_debugf(lame.get(), quiet);
    lame_set_msgf(lame.get(), quiet);
    // No resampling: the output keeps the input's rate, and LAME decides whether it takes it.
    lame_set_in_samplerate(lame.get(), source.rate());
    lame_set_out_samplerate(lame.get(), source.rate());
    lame_set_num_channels(lame.get(), channels);
    lame_set_quality(lame.get(), 2);
    lame_set_num_samples(lame.get(), static_cast<unsigned long>(source.frames()));
    if (std::strcmp(argv[4], "vbr") == 0) {
        lame_set_VBR(lame.get(), vbr_mtrh);
        lame_set_VBR_q(lame.get(), 2);
    } else {
        lame_set_VBR(lame.get(), vbr_off);
        lame_set_brate(lame.get(), tq::integerArgument(argv[3]));
    }
    if (lame_init_params(lame.get()) < 0) return fail("Invalid MP3 encoding settings.\n");

    tq::AtomicOutput file(argv[2]);
    // Read and write: the information tag is written back into the first frame at the end.
    // An output that is the input cannot be created without destroying the source.
    if (tq::files::sameFile(argv[1], argv[2]) || !file.create("wb+")) return 1;

    std::vector<float> block(static_cast<std::size_t>(channels) * kBlockFrames);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    std::vector<unsigned char> mp3(kMp3BufferBytes);
    bool ok = true;
    while (ok && !source.atEnd()) {
        const long got = source.read(block.data(), kBlockFrames);
        // A damaged input or a sample LAME cannot take: the input's fault, not the encoder's.
        if (got <= 0) {
            file.discard();
            return fail("Cannot read MP3 source.\n");
        }
        for (long i = 0; i < got; ++i) {
            left[i] = block[i * channels];
            // A mono input feeds its one channel to both of LAME's inputs.
            right[i] = block[i * channels + channels - 1];
        }
        const int bytes = lame_encode_buffer_ieee_float(lame.get(), left.data(), right.data(),
                                                        static_cast<int>(got), mp3.data(), kMp3BufferBytes);
        ok = bytes >= 0 && writeAll(file.stream(), mp3.data(), bytes);
    }
    if (ok) {
        const int bytes = lame_encode_flush(lame.get(), mp3.data(), kMp3BufferBytes);
        ok = bytes >= 0 && writeAll(file.stream(), mp3.data(), bytes);
    }
    if (ok) lame_mp3_tags_fid(lame.get(), file.stream());
    ok = ok && file.commit();
    // The partial output goes first: on a full disk it holds the room the message needs.
    file.discard();
    if (!ok) return fail("MP3 encoding failed.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tq::AtomicOutput::removeOnInterrupt();
    return run(argc, argv);
}
