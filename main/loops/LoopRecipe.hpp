#pragma once
// LoopRecipe: everything that decides how a loop is cut from a source: the region, the crossfade
// at the join and its curve, DC removal, clip prevention and the optional fit to a number of
// beats. A plain value that lives only in the loop builder while it shows; never stored.
// Validity is checked by the build (builtLoop), not here.
namespace tq {

struct LoopRecipe {
    // Seconds from the first sample of the source.
    double start = 0;
    double end = 0;
    // 0 ... 500 ms; the overlap is also at most a quarter of the region.
    double crossfadeMS = 20;
    // Equal-power (sine/cosine) curves instead of equal-gain (linear) ones.
    bool equalPower = false;
    bool removeDC = true;
    bool preventClipping = true;
    bool fitBeats = false;
    double bpm = 120;
    double beats = 4;

    // All nine fields, the numbers by numeric equality (so a NaN never equals itself).
    bool operator==(const LoopRecipe&) const = default;
};

} // namespace tq
