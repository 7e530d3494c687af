#pragma once
// AuditionPlan: what a cut or edge audition plays: pieces of the document's audio joined one
// after another, and the source sample ranges they came from, so that a position in the played
// audio maps back to file time (the play head jumps over a removed selection at the join).
//
// SelectionBookmark: the selection a document remembers (its region, channel and the length of
// the document when it was remembered). Plain values; any thread.
#include "main/audio/clip/AudioClip.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace tq {

struct SelectionBookmark {
    TimeRange region;
    std::optional<int> channel;
    std::int64_t frames = 0;
};

struct AuditionPlan {
    AudioClip audio;
    // Source ranges in playing order, none empty.
    std::vector<FrameRange> segments;

    // "cut": two seconds before the region and two after it, the region left out; "start": two
    // seconds either side of its start; any other mode ("end"): either side of its end. None for
    // a clip without samples or when nothing is left to play.
    static std::optional<AuditionPlan> make(const AudioClip& source, const TimeRange& region,
                                            std::string_view mode);
    // The file time of a time within `audio`.
    double sourceTime(double time) const;
};

} // namespace tq
