#pragma once
// "--audit-effects": every parameter of every built-in effect the live engine runs, at both ends
// of its range, through the offline renderer (Apply) and the live rack step (playback): the output
// stays finite, the control changes the sound, and live agrees with Apply. Then fixed combinations
// at three rates in mono and stereo, automated changes and bypass at two callback sizes, a sweep of
// the parametric EQ's last band through every filter type at extreme gain and Q, and the shared
// effect controls (effectControlAudit).
//
// Failed checks are collected: each prints "AUDIT FAIL: <label>" at once and the audit goes on; the
// summary is followed by one error listing every label. A live step's error, "Non-finite live
// output: <kind>" or "Unstable automation: <kind>" ends the audit at once. Synchronous on the main
// thread; the live steps are driven directly, without a device. About 900 renders of 100,800
// stereo frames: tens of seconds.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/model/EffectParameter.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tq {

// The audit's counters and collected failures, with the passes it is made of.
struct EffectAudit {
    int parameters = 0;
    int checks = 0;
    std::vector<std::string> failures;

    // Counts one check; a false condition prints "AUDIT FAIL: <label>" and keeps the label.
    void check(bool condition, const std::string& label);
    // The checks of one kind over `signal`, with `table` as its parameter table (the mode passes
    // the kind's own): endpoints, combinations, automation; then the "AUDIT checked" line.
    void auditKind(const AudioClip& signal, EffectKind kind, const std::vector<EffectParameter>& table);
    // The parametric EQ's last band through every type, gain ±24 dB and Q 0.2 and 18 (44 checks).
    void eqSweep(const AudioClip& signal);
    // Prints "AUDIT: <parameters> parameters, <checks> checks, <failures> failures" and throws the
    // collected labels, one per line, when there are any.
    void finish() const;
};

// The effect a kind's checks start from (only the parametric EQ's first band audible, an open
// gate, every multiband band compressing).
RackEffect auditBaseEffect(EffectKind kind);
// `base` with `parameter` at its low or high endpoint (a parametric band made audible first; a
// band type's high endpoint is 5).
RackEffect auditEndpoint(const RackEffect& base, const EffectParameter& parameter, bool high);

// One block of the automation run: frames [start, start + count) of segment `segment`, which the
// step processes bypassed when `bypassed`.
struct AutomationBlock {
    std::int64_t start = 0;
    std::int64_t count = 0;
    std::int64_t segment = 0;
    bool bypassed = false;
};
// The automation run's blocks over `frames`: segments of 4096 frames, blocks of at most `block`
// frames that never cross a segment's end, every seventh segment bypassed.
std::vector<AutomationBlock> automationBlocks(std::int64_t frames, int block);
// `table`'s scheduled values on a copy of `base` for segment `segment`.
RackEffect automationEffect(const RackEffect& base, const std::vector<EffectParameter>& table,
                            std::int64_t segment);
// The two-channel signal through one live step of `base`'s kind under the schedule, in blocks of
// `block` frames. Throws the step's error or "Unstable automation: <kind>".
AudioClip auditAutomated(const AudioClip& signal, const RackEffect& base,
                         const std::vector<EffectParameter>& table, int block);

// The whole audit as "--audit-effects" runs it.
void effectParameterAudit();
// The parameter controls the docked inspector and the detached rack share, driven through the real
// DetachedParameter of each parameter: they write to their effect by identity, follow it when the
// rack is reordered, ignore entries that are not finite, change nothing once it is removed; a rack
// preset survives JSON; the modulation rates go below 1 Hz; whole-number parameters round. Throws
// the JSON coding's errors; every other check is hard.
void effectControlAudit();
// What the control audit expects an effect to store after its control is set to `value`: the
// initial value in place of one that is not finite, then clamped to the range, then, for a
// whole-number parameter, rounded to the nearest whole number with halves away from zero. Worked
// out here on its own, so that a fault in the parameter's own normalisation cannot pass itself.
double controlAuditExpected(const EffectParameter& parameter, double value);

} // namespace tq
