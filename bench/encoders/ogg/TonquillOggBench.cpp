// TonquillOgg against opusenc and oggenc (same libopus/libopusenc and libvorbis) on 10 minutes of
// stereo, at the settings the application passes. See ../NOTES.md.

#include "bench/encoders/EncoderBenchmark.hpp"

using tq::bench::helperPath;
using tq::bench::timeCommand;

namespace {

void OpusVbr_TonquillOgg(benchmark::State& s) {
    timeCommand(s, {helperPath("TonquillOgg"), "opus", "{in}", "{out}", "128", "vbr", "6.0"}, "ours.opus");
}
// libopus's own default is constrained VBR, which the helper keeps; opusenc needs --cvbr for it.
void OpusVbr_opusenc(benchmark::State& s) {
    timeCommand(s, {"opusenc", "--quiet", "--cvbr", "--bitrate", "128", "{in}", "{out}"}, "theirs.opus");
}
void OpusCbr_TonquillOgg(benchmark::State& s) {
    timeCommand(s, {helperPath("TonquillOgg"), "opus", "{in}", "{out}", "128", "cbr", "6.0"}, "ours.opus");
}
void OpusCbr_opusenc(benchmark::State& s) {
    timeCommand(s, {"opusenc", "--quiet", "--bitrate", "128", "--hard-cbr", "{in}", "{out}"}, "theirs.opus");
}
void VorbisQ6_TonquillOgg(benchmark::State& s) {
    timeCommand(s, {helperPath("TonquillOgg"), "vorbis", "{in}", "{out}", "128", "vbr", "6.0"}, "ours.ogg");
}
void VorbisQ6_oggenc(benchmark::State& s) {
    timeCommand(s, {"oggenc", "--quiet", "-q", "6", "-o", "{out}", "{in}"}, "theirs.ogg");
}
} // namespace

#define TQ_ENCODER_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
TQ_ENCODER_BENCH(OpusVbr_TonquillOgg);
TQ_ENCODER_BENCH(OpusVbr_opusenc);
TQ_ENCODER_BENCH(OpusCbr_TonquillOgg);
TQ_ENCODER_BENCH(OpusCbr_opusenc);
TQ_ENCODER_BENCH(VorbisQ6_TonquillOgg);
TQ_ENCODER_BENCH(VorbisQ6_oggenc);

BENCHMARK_MAIN();
