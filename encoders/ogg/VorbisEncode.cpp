#include "encoders/common/AtomicOutput.hpp"
#include "encoders/common/PcmInput.hpp"
#include "encoders/ogg/OggCodecs.hpp"

#include <cstdlib>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace tq {

namespace {

constexpr int kMinVorbisRate = 8000;

bool writePage(std::FILE* stream, const ogg_page& page) {
    const auto header = static_cast<std::size_t>(page.header_len);
    const auto body = static_cast<std::size_t>(page.body_len);
    return std::fwrite(page.header, 1, header, stream) == header &&
           std::fwrite(page.body, 1, body, stream) == body;
}

// The libvorbis and libogg states of one encode, cleared in reverse order of their set-up.
class VorbisStream {
  public:
    VorbisStream() { vorbis_info_init(&info_); }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;
    ~VorbisStream() {
        if (started_) {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
            vorbis_comment_clear(&comment_);
        }
        vorbis_info_clear(&info_);
    }

    bool setUp(int channels, int rate, float quality) {
        if (vorbis_encode_init_vbr(&info_, channels, rate, quality) < 0) return false;
        vorbis_comment_init(&comment_);
        vorbis_comment_add_tag(&comment_, kEncoderTag, kEncoderName);
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        // A fresh serial number for every file, so two encodes never share one.
        ogg_stream_init(&stream_, static_cast<int>(arc4random()));
        started_ = true;
        return true;
    }

    // Identification, comment and codebook headers, flushed so the audio starts on a new page.
    bool writeHeaders(std::FILE* out) {
        ogg_packet identification, comment, codebooks;
        vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comment, &codebooks);
        ogg_stream_packetin(&stream_, &identification);
        ogg_stream_packetin(&stream_, &comment);
        ogg_stream_packetin(&stream_, &codebooks);
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            if (!writePage(out, page)) return false;
        return true;
    }

    // Hands one block of interleaved frames to the encoder; 0 frames marks the end of stream.
    bool encode(const float* interleaved, long frames, int channels, std::FILE* out) {
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(frames));
            for (int c = 0; c < channels; ++c)
                for (long i = 0; i < frames; ++i)
                    buffer[c][i] = interleaved[i * channels + c];
        }
        vorbis_analysis_wrote(&dsp_, static_cast<int>(frames));
        return drain(out);
    }

  private:
    // The end-of-stream packet makes the last page come out of the page-out loop, so there is
    // no final flush.
    bool drain(std::FILE* out) {
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0)
                    if (!writePage(out, page)) return false;
            }
        }
        return true;
    }

    vorbis_info info_;
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    bool started_ = false;
};

} // namespace

bool encodeVorbis(const std::string& input, const std::string& output, float quality) {
    PcmInput source;
    // No frames: nothing to encode (an empty header, or sample data the reader could not find).
    if (!source.open(input) || source.frames() <= 0) return false;
    const int channels = source.channels();
    if (channels < 1 || channels > 2) return false;
    // libvorbis's tunings start at 8 kHz; below that it still writes a file nothing should play.
    if (source.rate() < kMinVorbisRate) return false;

    VorbisStream vorbis;
    if (!vorbis.setUp(channels, source.rate(), quality)) return false;

    AtomicOutput file(output);
    if (!file.create("wb")) return false;
    if (!vorbis.writeHeaders(file.stream())) return false;

    std::vector<float> block(static_cast<std::size_t>(channels) * kOggBlockFrames);
    while (!source.atEnd()) {
        const long got = source.read(block.data(), kOggBlockFrames);
        if (got <= 0 || !vorbis.encode(block.data(), got, channels, file.stream())) return false;
    }
    if (!vorbis.encode(nullptr, 0, channels, file.stream())) return false;
    return file.commit();
}

} // namespace tq
