#pragma once
// MusicalGrid: a document's bars-and-beats grid: tempo, time signature, snap subdivision, the time
// of bar 1, swing and the show/snap switches. A plain value; a document without a grid of its own
// uses the default value of this type.
//
// The tempo counts quarter notes whatever the time signature. The snap step ignores the time
// signature (it is a fraction of a whole note); odd-numbered steps are delayed by `swing` steps.
//
// The stored form is a keyed record of exactly "bpm", "beats", "denominator", "division",
// "origin", "enabled", "snap" and "swing", all required; decoding does not check `valid()`, the
// document reader does. Pure functions; any thread.
#include <QString>

#include <cstdint>
#include <vector>

namespace tq {

class KeyedContainer;

// One grid line to draw: its time in seconds, whether it is a bar line, and its bars.beats label.
struct GridTick {
    double time = 0;
    bool major = false;
    QString label;
    bool operator==(const GridTick&) const = default;
};

struct MusicalGrid {
    double bpm = 120;
    // Whole numbers kept 64-bit so that a stored value out of any smaller range cannot wrap into
    // a valid one.
    std::int64_t beats = 4;
    std::int64_t denominator = 4;
    std::int64_t division = 16;
    // Seconds from the start of the document to bar 1, beat 1.
    double origin = 0;
    bool enabled = false;
    bool snap = false;
    double swing = 0;

    // Every field within its range: bpm 20...400, beats 1...16, denominator 2/4/8/16, division
    // 1...64 in powers of two, origin 0...600 s, swing 0...0.66; NaN and infinities fail.
    bool valid() const;

    double quarterLength() const { return 60 / bpm; }
    double beatLength() const { return 60 / bpm * 4 / double(denominator); }
    double barLength() const { return beatLength() * double(beats); }
    double stepLength() const { return 60 / bpm * 4 / double(division); }

    // The grid position nearest to `time`, swung steps included; on a tie the earlier position.
    // Given finite times on valid grids.
    double nearest(double time) const;
    // "bar.beat", both counted from 1, or "—" before the origin.
    QString label(double time) const;
    // The grid lines between two times across a view `width` points wide: one a beat while a beat
    // spans at least 60 points, else a spacing doubled from a beat (35 points or more) or a bar;
    // none before the origin, none on an invalid grid, and never more than 1000.
    std::vector<GridTick> ticks(double from, double to, double width) const;

    // Field by field; floating fields compare numerically (0 equals -0, NaN equals nothing).
    bool operator==(const MusicalGrid&) const = default;

    void encode(KeyedContainer& container) const;
    // Throws PluginError for a missing key or a value of the wrong kind.
    static MusicalGrid decode(const KeyedContainer& container);
};

} // namespace tq
