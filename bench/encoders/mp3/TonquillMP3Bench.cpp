// TonquillMP3 against the lame command-line encoder (same libmp3lame) on 10 minutes of stereo,
// at the settings the application passes: quality 2, CBR at a bit rate or VBR quality 2.
// See ../NOTES.md.

#include "bench/encoders/EncoderBenchmark.hpp"

using tq::bench::helperPath;
using tq::bench::timeCommand;

namespace {

void Mp3Cbr192_TonquillMP3(benchmark::State& s) {
    timeCommand(s, {helperPath("TonquillMP3"), "{in}", "{out}", "192", "cbr"}, "ours.mp3");
}
void Mp3Cbr192_lame(benchmark::State& s) {
    timeCommand(s, {"lame", "--quiet", "-q", "2", "--cbr", "-b", "192", "{in}", "{out}"}, "theirs.mp3");
}
void Mp3VbrV2_TonquillMP3(benchmark::State& s) {
    timeCommand(s, {helperPath("TonquillMP3"), "{in}", "{out}", "192", "vbr"}, "ours.mp3");
}
void Mp3VbrV2_lame(benchmark::State& s) {
    timeCommand(s, {"lame", "--quiet", "-q", "2", "-V", "2", "{in}", "{out}"}, "theirs.mp3");
}

} // namespace

#define TQ_ENCODER_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
TQ_ENCODER_BENCH(Mp3Cbr192_TonquillMP3);
TQ_ENCODER_BENCH(Mp3Cbr192_lame);
TQ_ENCODER_BENCH(Mp3VbrV2_TonquillMP3);
TQ_ENCODER_BENCH(Mp3VbrV2_lame);

BENCHMARK_MAIN();
