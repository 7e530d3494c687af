#pragma once
// Pitch of one sustained note: the detector, note names and the tuning arithmetic of the pitch
// tools. The detector works in the time domain: the loudest quarter second of any channel, thinned
// to about 8 kHz, and the first strong peak of its normalised autocorrelation between 40 and
// 1200 Hz, refined by a parabola. Pure functions; the detector costs a few million multiplies, so
// callers run it in the background.
#include "main/audio/clip/AudioClip.hpp"

#include <QString>

#include <optional>

namespace tq {

// The frequency in Hz of the one stable note in the clip, or none (too short, silent, no clear
// periodicity).
std::optional<double> detectedPitch(const AudioClip& clip);

// The note's name and octave: 69 "A4", 73 "C♯5", 0 "C-1" (sharps only, written with U+266F).
QString noteName(int note);

// The tuning arithmetic against a reference pitch of A4 in Hz.
struct Tuning {
    double reference = 440;

    // Position of a frequency in MIDI note numbers (69 is A4), with a fraction.
    double position(double hz) const;
    // The nearest note, halves away from zero.
    int nearestNote(double hz) const;
    // How far the frequency lies from its nearest note, in cents.
    double deviation(double hz) const;
    double frequency(int note) const;
    // The pitch shift in cents that moves `hz` to `note`.
    double centsTo(double hz, int note) const;
    // "440.00 Hz · A4 · +0.0 cents".
    QString label(double hz) const;
};

} // namespace tq
