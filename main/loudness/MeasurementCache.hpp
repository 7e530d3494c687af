#pragma once
// MeasurementCache: loudness reports of audio that has not changed, so that one clip is measured
// once however many callers ask (the fixture evaluation and each of its normalisations, a Studio
// job and the normalisation it runs). Channels are shared immutable buffers: while a buffer lives
// its samples cannot change, so a report is kept with weak references to the buffers it describes
// and given again only while every one of them is still the very same buffer. A few recent reports
// are kept; a report whose buffers are gone is dropped. Thread-safe (one lock around the table,
// never held while measuring).
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <optional>

namespace tq::MeasurementCache {

// AudioReport::measureCancellable of the clip, or the report kept from an earlier measurement of
// the same buffers at the same rate. A cancelled measurement gives nothing and is not kept.
std::optional<AudioReport> report(const AudioClip& clip, const CancelTest& cancelled = neverCancelled);

} // namespace tq::MeasurementCache
