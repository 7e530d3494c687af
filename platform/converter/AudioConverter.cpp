#include "platform/converter/AudioConverter.hpp"

#include "encoders/common/AtomicOutput.hpp"
#include "encoders/common/FileWrites.hpp"
#include "encoders/common/SourceFile.hpp"
#include "platform/audiofile/AudioFileLength.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sndfile.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tq {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw ConvertError(message);
}

// FFmpeg opens only local files here: a path is never read as another protocol ("concat:",
// "http:", ...), whatever it looks like.
AVDictionary* localFilesOnly() {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

// Input is audio files only: no playlist or concatenation format that would open further files.
constexpr const char* kInputFormats = "wav,w64,aiff,caf,flac,mov,mp3,ogg";

struct Input {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;
    ~Input() {
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

// The muxer writes through its own I/O context into the stream of an AtomicOutput, so the file
// appears at its path only when complete, with an ordinary file's permissions.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVIOContext* io = nullptr;
    ~Output() {
        avcodec_free_context(&encoder);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avformat_free_context(format);
    }
};

int writeToStream(void* opaque, uint8_t* bytes, int size) {
    auto* stream = static_cast<std::FILE*>(opaque);
    errno = 0;
    if (std::fwrite(bytes, 1, size_t(size), stream) == size_t(size)) return size;
    // The cause travels: a full disk is ENOSPC, not a generic I/O error.
    return AVERROR(errno != 0 ? errno : EIO);
}

// A write of the output failed: the message names the system's cause when one is known.
[[noreturn]] void writeFailed(const Output& output, int error = 0) {
    if (error == 0 && output.io && output.io->error < 0) error = AVUNERROR(output.io->error);
    if (error == 0) fail("The converted file could not be written.");
    fail(std::string("The converted file could not be written: ") + std::strerror(error) + ".");
}

// The container muxers go back to fill in sizes once the data is written.
int64_t seekStream(void* opaque, int64_t offset, int whence) {
    auto* stream = static_cast<std::FILE*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        if (std::fflush(stream) != 0 || ::fstat(fileno(stream), &info) != 0) return AVERROR(EIO);
        return info.st_size;
    }
    if (::fseeko(stream, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(EIO);
    return ::ftello(stream);
}

// Small, fast and deterministic: the same input always converts to the same bytes.
class Noise {
  public:
    double uniform() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // 53 bits fit a signed conversion, which is one instruction where an unsigned one is several.
        return double(int64_t((state * 0x2545F4914F6CDD1Dull) >> 11)) * 0x1.0p-53;
    }
    // Triangular noise of ±1 step.
    double triangular() { return uniform() + uniform() - 1.0; }

  private:
    uint64_t state = 0x9E3779B97F4A7C15ull;
};

const char* formatName(const ConvertRequest& request) {
    switch (request.sample) {
    case SampleKind::flac:
        return "FLAC";
    case SampleKind::alac:
        return "Apple Lossless";
    case SampleKind::aac:
        return "AAC";
    default:
        break;
    }
    switch (request.container) {
    case ContainerKind::aiff:
        return "AIFF";
    case ContainerKind::caf:
        return "CAF";
    default:
        return "WAV";
    }
}

const char* muxerName(ContainerKind container) {
    switch (container) {
    case ContainerKind::wav:
        return "wav";
    case ContainerKind::aiff:
        return "aiff";
    case ContainerKind::caf:
        return "caf";
    case ContainerKind::flac:
        return "flac";
    case ContainerKind::m4a:
        return "ipod";
    }
    return "wav";
}

AVCodecID pcmCodec(const ConvertRequest& request) {
    const bool be = request.bigEndian;
    if (request.sample == SampleKind::floating) return be ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE;
    switch (request.bits) {
    case 16:
        return be ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE;
    case 24:
        return be ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S24LE;
    default:
        return be ? AV_CODEC_ID_PCM_S32BE : AV_CODEC_ID_PCM_S32LE;
    }
}

// FFmpeg reads a WAV, AIFF or CAF file whose data runs out before its header's length as the
// shorter file it is; libsndfile's look at the same header tells a cut file from a whole one.
bool cutShort(const std::string& path) {
    if (containerEndsEarly(path.c_str())) return true;
    // libsndfile's MP3 decoder prints its notes on standard error, where only our line belongs.
    const QuietStandardError quiet;
    SF_INFO info{};
    // libsndfile refuses paths beyond 1024 bytes; the file is opened here and handed over.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // libsndfile closes the descriptor with the handle, and also when it refuses the file.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) return false;
    const bool cut = soundFileEndsEarly(file);
    sf_close(file);
    return cut;
}

// libswresample's limit, which every conversion passes through.
constexpr int kMaxChannels = 64;

void openInput(const std::string& path, Input& input) {
    const char* unreadable = "The audio to convert could not be read.";
    // Before anything opens it: a FIFO would block the open for as long as nothing writes to it,
    // and a device would stream without end.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) fail(unreadable);
    if (!S_ISREG(status.st_mode))
        fail("The audio to convert could not be read: " + path + " is not a regular file.");
    if (cutShort(path)) fail(unreadable);
    // FFmpeg reads such a file as 8-bit samples: twice its length of noise.
    if (aiffWithoutSampleSize(path))
        fail("The audio to convert could not be read: its header gives no sample size.");
    AVDictionary* options = localFilesOnly();
    av_dict_set(&options, "format_whitelist", kInputFormats, 0);
    // WAV input comes in packets of 4 KB unless asked otherwise: a per-packet cost paid 50,000
    // times over ten minutes of stereo float.
    av_dict_set(&options, "max_size", "262144", 0);
    const std::string url = "file:" + path;
    const int opened = avformat_open_input(&input.format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) fail(unreadable);
    if (avformat_find_stream_info(input.format, nullptr) < 0) fail(unreadable);
    const AVCodec* codec = nullptr;
    input.stream = av_find_best_stream(input.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (input.stream < 0 || !codec) fail(unreadable);
    input.decoder = avcodec_alloc_context3(codec);
    if (!input.decoder ||
        avcodec_parameters_to_context(input.decoder, input.format->streams[input.stream]->codecpar) < 0 ||
        avcodec_open2(input.decoder, codec, nullptr) < 0)
        fail(unreadable);
    if (input.decoder->sample_rate <= 0 || input.decoder->sample_rate > kMaxAudioFileRate ||
        input.decoder->ch_layout.nb_channels <= 0)
        fail(unreadable);
    if (input.decoder->ch_layout.nb_channels > kMaxChannels)
        fail("The audio to convert has " + std::to_string(input.decoder->ch_layout.nb_channels) +
             " channels; at most " + std::to_string(kMaxChannels) + " can be converted.");
}

// The precision of the decoded samples: their integer depth, or 0 for floating point (and for
// lossy codecs, which decode to floating point).
int sourceDepth(const AVCodecContext* decoder) {
    switch (av_get_packed_sample_fmt(decoder->sample_fmt)) {
    case AV_SAMPLE_FMT_U8:
        return 8;
    case AV_SAMPLE_FMT_S16:
        return 16;
    case AV_SAMPLE_FMT_S32:
        return decoder->bits_per_raw_sample > 0 && decoder->bits_per_raw_sample <= 32
                   ? decoder->bits_per_raw_sample
                   : 32;
    case AV_SAMPLE_FMT_S64:
        return 64;
    default:
        return 0;
    }
}

// Converts planar double samples (one frame block) to the encoder's input and writes the packets.
class Encoding {
  public:
    Encoding(const ConvertRequest& request, Output& output, int depth, bool dither)
        : request(request), output(output), depth(depth), dither(dither) {
        AVCodecContext* encoder = output.encoder;
        channels = encoder->ch_layout.nb_channels;
        const bool variable =
            encoder->frame_size <= 0 || (encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        block = variable ? 4096 : encoder->frame_size;
        pending.assign(size_t(channels), {});
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet) fail("Out of memory.");
        scale = depth > 0 ? std::ldexp(1.0, depth - 1) : 1.0;
        // WAV and AIFF keep 32-bit sizes: past that the header would lie about the data.
        if (request.container == ContainerKind::wav || request.container == ContainerKind::aiff)
            dataLimit = 0xFFFFFFFFll - 4096;
    }
    ~Encoding() {
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Takes `count` frames; encodes every whole block.
    void push(double* const* samples, int count) {
        for (int c = 0; c < channels; ++c)
            pending[size_t(c)].insert(pending[size_t(c)].end(), samples[c], samples[c] + count);
        available += count;
        while (available - offset >= block) {
            encode(offset, block);
            offset += block;
        }
        if (offset > 0 && offset * 2 >= available) compact();
    }

    void finish() {
        if (available > offset) encode(offset, available - offset);
        offset = available = 0;
        send(nullptr);
    }

  private:
    void compact() {
        for (auto& channel : pending)
            channel.erase(channel.begin(), channel.begin() + offset);
        available -= offset;
        offset = 0;
    }

    // One quantised sample of `depth` bits: rounded half up (with the dither added first when on)
    // and clamped to the depth's range. Clamping before rounding gives the same result as after,
    // and for values within range truncation corrected by one below zero is exactly floor(), which
    // the baseline instruction set would otherwise call out of line for every sample.
    int64_t quantise(double x) {
        double q = x * scale;
        if (dither) q += noise.triangular();
        q += 0.5;
        if (q > scale - 1) q = scale - 1;
        if (q < -scale) q = -scale;
        const auto t = int64_t(q);
        return double(t) > q ? t - 1 : t;
    }

    // One channel of a block into the frame: the sample type fixed per loop, so the loop holds no
    // decision but the finiteness check. The dither sequence runs channel by channel, block by
    // block, as the output depends on that order.
    template <class Sample, class Make>
    void fill(uint8_t* base, int first, int stride, const double* source, int count, Make make) {
        auto* out = reinterpret_cast<Sample*>(base) + first;
        for (int i = 0; i < count; ++i) {
            const double x = source[i];
            if (!std::isfinite(x)) fail("The audio contains samples that are not finite numbers.");
            out[size_t(i) * size_t(stride)] = make(x);
        }
    }

    void encode(int start, int count) {
        AVCodecContext* encoder = output.encoder;
        av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = encoder->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 ||
            av_frame_get_buffer(frame, 0) < 0)
            fail("Out of memory.");
        const AVSampleFormat format = encoder->sample_fmt;
        const bool planar = av_sample_fmt_is_planar(format);
        const AVSampleFormat packed = av_get_packed_sample_fmt(format);
        const int shift = packed == AV_SAMPLE_FMT_S32 ? 32 - depth : 0;
        for (int c = 0; c < channels; ++c) {
            const double* source = pending[size_t(c)].data() + start;
            const int stride = planar ? 1 : channels;
            uint8_t* base = planar ? frame->extended_data[c] : frame->extended_data[0];
            const int first = planar ? 0 : c;
            switch (packed) {
            case AV_SAMPLE_FMT_FLT:
                fill<float>(base, first, stride, source, count, [](double x) { return float(x); });
                break;
            case AV_SAMPLE_FMT_S16:
                fill<int16_t>(base, first, stride, source, count,
                              [this](double x) { return int16_t(quantise(x)); });
                break;
            case AV_SAMPLE_FMT_S32:
                fill<int32_t>(base, first, stride, source, count,
                              [this, shift](double x) { return int32_t(uint32_t(quantise(x)) << shift); });
                break;
            default:
                fail("The audio could not be encoded.");
            }
        }
        frame->pts = written;
        written += count;
        send(frame);
    }

    void send(AVFrame* input) {
        AVCodecContext* encoder = output.encoder;
        if (avcodec_send_frame(encoder, input) < 0)
            fail(std::string("The audio could not be encoded as ") + formatName(request) + ".");
        for (;;) {
            int status = avcodec_receive_packet(encoder, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) break;
            if (status < 0)
                fail(std::string("The audio could not be encoded as ") + formatName(request) + ".");
            dataBytes += packet->size;
            if (dataBytes > dataLimit)
                fail(std::string("The converted audio would exceed the 4 GiB that a ") + formatName(request) +
                     " file can hold.");
            av_packet_rescale_ts(packet, encoder->time_base, output.stream->time_base);
            packet->stream_index = output.stream->index;
            if (av_write_frame(output.format, packet) < 0) writeFailed(output);
            av_packet_unref(packet);
        }
    }

    const ConvertRequest& request;
    Output& output;
    int depth;
    double scale = 1;
    bool dither;
    int channels = 0;
    int block = 4096;
    std::vector<std::vector<double>> pending;
    int offset = 0, available = 0;
    int64_t written = 0;
    int64_t dataBytes = 0, dataLimit = INT64_MAX;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    Noise noise;
};

struct Resampler {
    SwrContext* context = nullptr;
    ~Resampler() { swr_free(&context); }
};

// soxr's precision in bits for a quality 0...127: the top of the scale is its very-high setting.
double soxrPrecision(int quality) {
    if (quality >= 96) return 28;
    if (quality >= 64) return 20;
    if (quality >= 32) return 16;
    return 15;
}

} // namespace

void convertAudio(const ConvertRequest& request) {
    av_log_set_level(AV_LOG_QUIET);
    // Writing the output would replace the audio being read, however the two paths are spelt.
    if (files::sameFile(request.input.c_str(), request.output.c_str()))
        fail("The converted file could not be written: the output is the input file.");
    Input input;
    openInput(request.input, input);
    AVCodecContext* decoder = input.decoder;
    const int channels = decoder->ch_layout.nb_channels;
    const int inRate = decoder->sample_rate;
    const int outRate = request.rate > 0 ? request.rate : inRate;
    const int inDepth = sourceDepth(decoder);
    const bool resampling = outRate != inRate;

    // The encoder and its input depth.
    AVCodecID codecId = AV_CODEC_ID_NONE;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int depth = 0;
    switch (request.sample) {
    case SampleKind::integer:
    case SampleKind::floating:
        codecId = pcmCodec(request);
        depth = request.sample == SampleKind::integer ? request.bits : 0;
        sampleFormat = depth == 0 ? AV_SAMPLE_FMT_FLT : depth == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
        break;
    case SampleKind::flac:
    case SampleKind::alac:
        // Lossless codecs keep the depth of integer input; anything finer is stored as 24 bits.
        codecId = request.sample == SampleKind::flac ? AV_CODEC_ID_FLAC : AV_CODEC_ID_ALAC;
        depth = inDepth > 0 && inDepth <= 16 ? 16 : 24;
        sampleFormat = request.sample == SampleKind::flac
                           ? (depth == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32)
                           : (depth == 16 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S32P);
        break;
    case SampleKind::aac:
        codecId = AV_CODEC_ID_AAC;
        sampleFormat = AV_SAMPLE_FMT_FLTP;
        break;
    }
    // Dither only where precision is really lost; integer audio that fits passes through exactly.
    const bool dither = request.dither && depth > 0 && (inDepth == 0 || inDepth > depth || resampling);

    const AVCodec* codec = avcodec_find_encoder(codecId);
    if (!codec) fail(std::string("This system cannot encode ") + formatName(request) + ".");
    Output output;
    if (avformat_alloc_output_context2(&output.format, nullptr, muxerName(request.container), nullptr) < 0 ||
        !output.format)
        fail("The converted file could not be written.");
    output.format->flags |= AVFMT_FLAG_BITEXACT;
    output.encoder = avcodec_alloc_context3(codec);
    if (!output.encoder) fail("Out of memory.");
    AVCodecContext* encoder = output.encoder;
    encoder->sample_fmt = sampleFormat;
    encoder->sample_rate = outRate;
    encoder->time_base = AVRational{1, outRate};
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;
    if (depth > 16) encoder->bits_per_raw_sample = depth;
    // Interleaved PCM of three or more channels keeps the source's layout (often "unknown", as for
    // ambisonics); the codecs want a standard layout for their channel count.
    const bool codecLayout = channels <= 2 || request.sample == SampleKind::flac ||
                             request.sample == SampleKind::alac || request.sample == SampleKind::aac;
    if (codecLayout)
        av_channel_layout_default(&encoder->ch_layout, channels);
    else if (av_channel_layout_copy(&encoder->ch_layout, &decoder->ch_layout) < 0)
        fail("Out of memory.");
    if (request.sample == SampleKind::aac) {
        if (channels > 2) fail("AAC export takes mono or stereo audio.");
        encoder->bit_rate = request.bitRate.value_or(128000);
        // FFmpeg's AAC encoder has one rate control: the target average with a bit reservoir, within
        // which frames vary. It serves every strategy (constant and constrained variable alike).
        const int quality = request.codecQuality.value_or(127);
        av_opt_set(encoder->priv_data, "aac_coder", quality >= 64 ? "twoloop" : "fast", 0);
    }
    if (request.sample == SampleKind::flac && request.codecQuality)
        encoder->compression_level = *request.codecQuality * 8 / 127;
    if (output.format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec->supported_samplerates) {
        bool supported = false;
        for (const int* rate = codec->supported_samplerates; *rate; ++rate)
            supported = supported || *rate == outRate;
        if (!supported)
            fail(std::string(formatName(request)) + " cannot be written at " + std::to_string(outRate) +
                 " Hz.");
    }
    if (avcodec_open2(encoder, codec, nullptr) < 0)
        fail(std::string("The audio could not be encoded as ") + formatName(request) + ".");
    output.stream = avformat_new_stream(output.format, nullptr);
    if (!output.stream || avcodec_parameters_from_context(output.stream->codecpar, encoder) < 0)
        fail("Out of memory.");
    output.stream->time_base = encoder->time_base;

    AtomicOutput file(request.output);
    errno = 0;
    if (!file.create("wb")) writeFailed(output, errno);
    {
        constexpr int kBufferBytes = 65536;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
        if (!buffer) fail("Out of memory.");
        output.io =
            avio_alloc_context(buffer, kBufferBytes, 1, file.stream(), nullptr, writeToStream, seekStream);
        if (!output.io) {
            av_free(buffer);
            fail("Out of memory.");
        }
        output.format->pb = output.io;
        output.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // The edit list that trims AAC's priming and padding states its span in the movie's time
    // scale: in the muxer's default milliseconds the decoded length ends up to a millisecond off
    // the source's; at the sample rate it is exact.
    AVDictionary* muxerOptions = nullptr;
    if (request.container == ContainerKind::m4a)
        av_dict_set_int(&muxerOptions, "movie_timescale", outRate, 0);
    const int headerWritten = avformat_write_header(output.format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (headerWritten < 0) writeFailed(output);

    // Every source format becomes planar double (exact for 32-bit float and all integer depths up
    // to 32), at the output rate when that differs.
    Resampler resampler;
    if (swr_alloc_set_opts2(&resampler.context, &decoder->ch_layout, AV_SAMPLE_FMT_DBLP, outRate,
                            &decoder->ch_layout, decoder->sample_fmt, inRate, 0, nullptr) < 0)
        fail("The audio to convert has a channel layout or sample format that cannot be converted.");
    if (resampling) {
        av_opt_set_int(resampler.context, "resampler", SWR_ENGINE_SOXR, 0);
        av_opt_set_double(resampler.context, "precision", soxrPrecision(request.rateQuality), 0);
    }
    if (swr_init(resampler.context) < 0)
        fail("The audio could not be converted to " + std::to_string(outRate) + " Hz.");

    Encoding encoding(request, output, depth, dither);
    std::vector<std::vector<double>> converted(static_cast<size_t>(channels));
    std::vector<double*> planes(static_cast<size_t>(channels), nullptr);
    const auto convert = [&](const uint8_t** data, int count) {
        const int room = swr_get_out_samples(resampler.context, count);
        if (room < 0) fail("The audio could not be converted.");
        if (room == 0) return 0;
        for (int c = 0; c < channels; ++c) {
            converted[size_t(c)].resize(size_t(room));
            planes[size_t(c)] = converted[size_t(c)].data();
        }
        const int made =
            swr_convert(resampler.context, reinterpret_cast<uint8_t**>(planes.data()), room, data, count);
        if (made < 0) fail("The audio could not be converted.");
        if (made > 0) encoding.push(planes.data(), made);
        return made;
    };

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (!packet || !frame) fail("Out of memory.");
    struct Release {
        AVPacket*& packet;
        AVFrame*& frame;
        ~Release() {
            av_packet_free(&packet);
            av_frame_free(&frame);
        }
    } release{packet, frame};
    // Decoding must reach what the header promises: less is a file cut short, or noise behind a
    // valid header, which would otherwise convert to an empty or truncated file.
    const int64_t announced = promisedFrames(input.format, input.stream);
    const bool uncompressed =
        av_get_bits_per_sample(input.format->streams[input.stream]->codecpar->codec_id) > 0;
    int64_t decoded = 0;
    // The resampler and the encoder are set up for the layout and rate the stream starts with; a
    // frame of another (an MP3 or chained Ogg that changes mode, a FLAC whose frames contradict
    // its stream header) would be read past its planes or mislabelled.
    const AVSampleFormat inFormat = decoder->sample_fmt;
    const auto drain = [&] {
        for (;;) {
            const int status = avcodec_receive_frame(decoder, frame);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
            if (status < 0) fail("The audio to convert could not be read.");
            if (frame->ch_layout.nb_channels != channels || frame->sample_rate != inRate ||
                frame->format != inFormat)
                fail(
                    "The audio to convert could not be read: its channel count, sample rate or sample format "
                    "differs from one part of the file to another.");
            decoded += frame->nb_samples;
            convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
        }
    };
    for (;;) {
        const int status = av_read_frame(input.format, packet);
        if (status == AVERROR_EOF) break;
        if (status < 0) fail("The audio to convert could not be read.");
        if (packet->stream_index == input.stream) {
            // A broken packet of uncompressed audio is a file cut off inside a sample.
            if (uncompressed && (packet->flags & AV_PKT_FLAG_CORRUPT))
                fail("The audio to convert could not be read.");
            if (avcodec_send_packet(decoder, packet) < 0) fail("The audio to convert could not be read.");
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    if (decoded < announced) fail("The audio to convert could not be read.");
    while (convert(nullptr, 0) > 0) {
    }
    encoding.finish();

    if (av_write_trailer(output.format) < 0) writeFailed(output);
    avio_flush(output.io);
    if (output.io->error < 0) writeFailed(output);
    errno = 0;
    if (!file.commit()) writeFailed(output, errno);
}

} // namespace tq
