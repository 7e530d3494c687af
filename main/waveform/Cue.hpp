#pragma once
// Cue: a marker, a named time position in one document with free-text notes. A plain value told
// apart by `id`. A document keeps its markers in the order they were added; the list rules below
// keep that order, and views sort copies with sortedByTime(), a total order that is safe for any
// time value.
//
// The coded form is a keyed record of exactly "id", "time", "name" and "notes", in that order; all
// four are required. Pure functions; any thread.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"

#include <QString>

#include <memory>
#include <vector>

namespace tq {

class KeyedContainer;

struct Cue {
    Uuid id = Uuid::random();
    // Seconds from the start of the document's audio.
    double time = 0;
    QString name;
    QString notes;

    // All four fields equal; a NaN time never equals anything.
    bool operator==(const Cue&) const = default;

    // Markers within lower...upper (both ends included), moved so that lower becomes 0.
    static std::vector<Cue> cropped(const std::vector<Cue>& markers, const TimeRange& range);
    // The markers after deleting lower..<upper: those inside go, later ones move back by its length.
    static std::vector<Cue> removing(const std::vector<Cue>& markers, const TimeRange& range);
    // The markers after inserting `duration` seconds at `at`: those at or after `at` move later.
    static std::vector<Cue> inserting(const std::vector<Cue>& markers, double at, double duration);

    // Only the markers whose time is finite: a marker list never keeps another kind.
    static std::vector<Cue> finiteOnly(std::vector<Cue> markers);
    // A copy ordered by time, then by id; markers with equal time and id keep their list order.
    static std::vector<Cue> sortedByTime(const std::vector<Cue>& markers);
    // The finite times, ascending.
    static std::vector<double> sortedTimes(const std::vector<Cue>& markers);

    void encode(KeyedContainer& container) const;
    // Throws PluginError for a missing key, a value of the wrong kind or an id that is no UUID.
    static Cue decode(const KeyedContainer& container);
    // A stored list: each element decoded strictly; markers whose time is not finite are dropped.
    static std::vector<Cue> decodeList(const std::vector<std::unique_ptr<const KeyedContainer>>& containers);
};

} // namespace tq
