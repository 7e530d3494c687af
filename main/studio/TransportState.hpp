#pragma once
// TransportState: the state of playback as the rest of Studio sees it: whether a run plays, the
// range it plays, looping, A/B compare, the listening settings, and the token that lets a start
// in progress find out it was overtaken. Plain values; Studio publishes their changes.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"

#include <QString>

namespace tq {

struct TransportState {
    bool playing = false;
    bool followPlayhead = false;
    double playbackSpeed = 1;
    double listeningVolume = 1;
    bool loop = false;
    bool loopWholeFile = false;
    bool compare = false;
    bool liveRackEnabled = true;
    Uuid liveStartID = Uuid::random();
    double playbackStart = 0;
    double playbackEnd = 0;
    // Linear output level of the running playback; nobody is told when it changes.
    float meter = 0;

    // The whole file while looping over it, else the given range (the selection or the file).
    TimeRange playbackRange(const TimeRange& range, double duration) const {
        return loop && loopWholeFile ? TimeRange{0, duration} : range;
    }
    QString loopLabel(bool hasSelection) const {
        if (!loop) return QStringLiteral("Loop Off");
        if (loopWholeFile || !hasSelection) return QStringLiteral("Loop File");
        return QStringLiteral("Loop Selection");
    }
};

} // namespace tq
