#pragma once
// FFmpeg's reading functions, loaded the first time a file needs them rather than with the program.
// FFmpeg's libraries bring about a hundred more shared libraries with them; loaded at start they
// cost the window a third of its time before main() runs, while most sessions read WAV, AIFF and
// FLAC through libsndfile and never touch FFmpeg at all.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}

namespace tq::ffmpeg {

// Every FFmpeg function the readers call, each under its own name.
#define TQ_FFMPEG_CALLS(X)                                                                         \
    X(av_dict_free)                                                                                \
    X(av_dict_set)                                                                                 \
    X(av_find_best_stream)                                                                         \
    X(av_free)                                                                                     \
    X(av_freep)                                                                                    \
    X(av_malloc)                                                                                   \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_frame_unref)                                                                              \
    X(av_get_bits_per_sample)                                                                      \
    X(av_get_exact_bits_per_sample)                                                                \
    X(av_get_packed_sample_fmt)                                                                    \
    X(av_log_set_level)                                                                            \
    X(av_packet_alloc)                                                                             \
    X(av_packet_clone)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_unref)                                                                             \
    X(av_read_frame)                                                                               \
    X(av_rescale_q)                                                                                \
    X(av_sample_fmt_is_planar)                                                                     \
    X(av_strerror)                                                                                 \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_descriptor_get)                                                                      \
    X(avcodec_free_context)                                                                        \
    X(avcodec_get_name)                                                                            \
    X(avcodec_open2)                                                                               \
    X(avcodec_parameters_to_context)                                                               \
    X(avcodec_receive_frame)                                                                       \
    X(avcodec_send_packet)                                                                         \
    X(avformat_alloc_context)                                                                      \
    X(avformat_close_input)                                                                        \
    X(avformat_find_stream_info)                                                                   \
    X(avformat_open_input)                                                                         \
    X(avio_alloc_context)                                                                          \
    X(avio_context_free)

struct Calls {
#define TQ_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    TQ_FFMPEG_CALLS(TQ_FFMPEG_POINTER)
#undef TQ_FFMPEG_POINTER
};

// The functions, loading the libraries on the first call (thread-safe); nullptr when they cannot
// be loaded, and then `loadFailure()` says why.
const Calls* calls();
const std::string& loadFailure();

// The functions where FFmpeg is known to be loaded already (code handed a context that FFmpeg
// made). Ends the process if it is not: that is a fault of the caller.
const Calls& loaded();

} // namespace tq::ffmpeg

namespace tq {
// The readers' short form of `ffmpeg::loaded()`.
inline const ffmpeg::Calls& ff() { return ffmpeg::loaded(); }
} // namespace tq
