#pragma once
// The channel interpretations of SpatialFormat put to work: which channel counts a declaration
// fits, conversion between the ambisonic conventions (ACN/SN3D, ACN/N3D, first-order FuMa),
// encoding a mono source as first-order ambisonics, and the two-channel monitoring mix that
// playback, auditions and export use for clips of three or more channels.
//
// Directions: X front, Y left, Z up. ACN channel n is of order floor(sqrt(n)); the first four are
// W, Y, Z, X. Every function is pure and runs in 32-bit float arithmetic as stated; any thread.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"

namespace tq {

// Whether a clip of `channels` channels may carry the declaration: discrete any count, FuMa
// exactly 4, the ACN conventions 4, 9 or 16 (orders one to three).
bool supportsChannels(SpatialFormat format, int64_t channels);

// The same sound in the `to` convention, at the same rate and length. Throws the corrupt-file
// error (FileError 259, no message of its own) when either side is discrete, the channel count
// does not fit `from`, or FuMa is asked for from other than four channels.
AudioClip spatialConverted(const AudioClip& clip, SpatialFormat from, SpatialFormat to);

// The first channel of `clip` placed as a first-order ACN/SN3D point source; angles in degrees,
// azimuth 0 front and +90 left, elevation +90 up. Callers pass a one-channel clip.
AudioClip encodedFOA(const AudioClip& clip, double azimuth, double elevation);

// Two channels for listening: clips of one or two channels come back unchanged; ambisonic clips
// through two virtual cardioids at ±30 degrees; anything else (or a declaration the channel count
// does not fit) as the mean of the even and of the odd channels. Never fails.
AudioClip stereoMonitor(const AudioClip& clip, SpatialFormat format);

} // namespace tq
