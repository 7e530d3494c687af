#pragma once
// "--test-mastering" and a member of "--self-test": the multiband mastering compressor and its
// displays: flat crossover reconstruction at three rates, stereo phase independence and linked
// gain, the phase-aligned parallel mix, band compression, bypass and solo, every parameter at both
// ends finite and equal live and applied, mono and six-channel audio, JSON persistence; then the
// plot state's pinch and pan, display columns, the stereo meter, a frozen band snapshot and the
// master meter scales. Synchronous, in memory, nothing written. Throws "Multiband check: <label>"
// for the first failed check; a failed scale check or fixture precondition ends the process at
// once. Built in tq_multiband_diagnostics.
namespace tq {

void multibandSelfTest();

} // namespace tq
