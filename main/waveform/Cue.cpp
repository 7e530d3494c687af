#include "main/waveform/Cue.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/KeyedContainer.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace tq {

std::vector<Cue> Cue::cropped(const std::vector<Cue>& markers, const TimeRange& range) {
    std::vector<Cue> result;
    for (const Cue& marker : markers) {
        // Written so that a NaN time fails both tests and is dropped.
        if (!(marker.time >= range.lower && marker.time <= range.upper)) continue;
        Cue moved = marker;
        moved.time = marker.time - range.lower;
        result.push_back(std::move(moved));
    }
    return result;
}

std::vector<Cue> Cue::removing(const std::vector<Cue>& markers, const TimeRange& range) {
    std::vector<Cue> result;
    const double length = range.upper - range.lower;
    for (const Cue& marker : markers) {
        if (marker.time < range.lower) {
            result.push_back(marker);
        } else if (marker.time >= range.upper) {
            Cue moved = marker;
            moved.time = marker.time - length;
            result.push_back(std::move(moved));
        }
        // Inside the removed span, or NaN: dropped.
    }
    return result;
}

std::vector<Cue> Cue::inserting(const std::vector<Cue>& markers, double at, double duration) {
    std::vector<Cue> result;
    result.reserve(markers.size());
    for (const Cue& marker : markers) {
        // A marker without a finite time has no place in the new audio either.
        if (!std::isfinite(marker.time)) continue;
        Cue moved = marker;
        if (marker.time >= at) moved.time = marker.time + duration;
        result.push_back(std::move(moved));
    }
    return result;
}

std::vector<Cue> Cue::finiteOnly(std::vector<Cue> markers) {
    std::erase_if(markers, [](const Cue& marker) { return !std::isfinite(marker.time); });
    return markers;
}

std::vector<Cue> Cue::sortedByTime(const std::vector<Cue>& markers) {
    std::vector<Cue> sorted = markers;
    // IEEE total order on the time keeps the comparison strict and weak even for NaN and the
    // signed zeros, so sorting can never misbehave on a damaged list.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Cue& a, const Cue& b) {
        const std::strong_ordering byTime = std::strong_order(a.time, b.time);
        if (byTime != 0) return byTime < 0;
        return a.id < b.id;
    });
    return sorted;
}

std::vector<double> Cue::sortedTimes(const std::vector<Cue>& markers) {
    std::vector<double> times;
    times.reserve(markers.size());
    for (const Cue& marker : markers)
        if (std::isfinite(marker.time)) times.push_back(marker.time);
    std::sort(times.begin(), times.end());
    return times;
}

void Cue::encode(KeyedContainer& container) const {
    container.setString("id", id.text());
    container.setNumber("time", time);
    container.setString("name", name.toStdString());
    container.setString("notes", notes.toStdString());
}

Cue Cue::decode(const KeyedContainer& container) {
    Cue cue;
    const std::string idText = container.getString("id");
    const std::optional<Uuid> parsed = Uuid::parse(idText);
    if (!parsed)
        throw pluginError("The marker identity at " + container.keyPath("id") + " is not a valid UUID.");
    cue.id = *parsed;
    cue.time = container.getNumber("time");
    cue.name = QString::fromStdString(container.getString("name"));
    cue.notes = QString::fromStdString(container.getString("notes"));
    return cue;
}

std::vector<Cue> Cue::decodeList(const std::vector<std::unique_ptr<const KeyedContainer>>& containers) {
    std::vector<Cue> markers;
    markers.reserve(containers.size());
    for (const auto& container : containers)
        markers.push_back(decode(*container));
    return finiteOnly(std::move(markers));
}

} // namespace tq
