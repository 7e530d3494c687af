// Studio: markers of the open documents and the operations that create, edit, move and use them.
#include "main/studio/Studio.hpp"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

// t × rate rounded half away from zero, back in seconds.
double snappedStudioMarkers(double time, double rate) {
    return std::round(time * rate) / rate;
}

const std::vector<Cue> noMarkers;

} // namespace

const std::vector<Cue>& Studio::markersOf(const Uuid& document) const {
    for (const Session& session : documents_.sessions)
        if (session.id == document) return session.markers;
    return noMarkers;
}

void Studio::setMarkersOf(const Uuid& document, std::vector<Cue> markers) {
    for (Session& session : documents_.sessions)
        if (session.id == document) {
            session.markers = Cue::finiteOnly(std::move(markers));
            documentsEdited();
            return;
        }
}

void Studio::jumpMarker(bool forward) {
    const std::vector<double> times = Cue::sortedTimes(markers());
    const double p = playhead();
    const double half = 0.5 / clip().rate;
    std::optional<double> target;
    if (forward) {
        const auto found = std::find_if(times.begin(), times.end(), [&](double t) { return t > p + half; });
        if (found != times.end()) target = *found;
    } else {
        const auto found = std::find_if(times.rbegin(), times.rend(), [&](double t) { return t < p - half; });
        if (found != times.rend()) target = *found;
    }
    if (target) seek(*target, false);
}

void Studio::addMarker() {
    if (!hasFile() || busy()) return;
    const double time = std::max(0.0, std::min(snappedStudioMarkers(playhead(), clip().rate), duration()));
    editMarkers(QStringLiteral("Add marker"), [time](std::vector<Cue>& list) {
        Cue marker;
        marker.time = time;
        marker.name = QStringLiteral("Marker ") + QString::number(list.size() + 1);
        list.push_back(std::move(marker));
    });
    setStatus(QStringLiteral("Marker added. Open Markers to name it and add notes."));
}

void Studio::editMarkers(const QString& label, const std::function<void(std::vector<Cue>&)>& change) {
    if (!hasFile() || busy()) return;
    const Uuid documentID = active().id;
    const std::vector<Cue> before = markersOf(documentID);
    std::vector<Cue> after = before;
    change(after);
    // A time that is not finite has no place on the time line; such a marker is not kept.
    after = Cue::finiteOnly(std::move(after));
    if (after == before) return;

    QPointer<Studio> self(this);
    // Looked up by id, not by tab: the step may be undone while another document is active.
    auto restore = [self, documentID](const std::vector<Cue>& list) {
        if (!self) return;
        const auto& open = self->sessions();
        if (std::none_of(open.begin(), open.end(), [&](const Session& s) { return s.id == documentID; }))
            return;
        self->setMarkersOf(documentID, list);
        self->setRevision(self->revision() + 1);
    };
    parameterHistory_->record(
        QStringLiteral("markers-") + QString::fromStdString(documentID.text()), label,
        [restore, before] { restore(before); }, [restore, after] { restore(after); });
    setMarkersOf(documentID, after);
    setRevision(revision() + 1);
}

void Studio::moveMarker(const Uuid& id, double time) {
    if (busy() || !std::isfinite(time)) return;
    const std::vector<Cue>& list = markers();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const Cue& marker) { return marker.id == id; });
    if (found == list.end()) return;
    const size_t index = size_t(found - list.begin());
    const double target = std::max(0.0, std::min(snappedStudioMarkers(time, clip().rate), duration()));
    editMarkers(QStringLiteral("Move marker"), [index, target](std::vector<Cue>& markers) {
        if (index < markers.size()) markers[index].time = target;
    });
}

void Studio::auditionMarker(double time) {
    if (busy()) return;
    stop();
    setSelection(std::nullopt);
    setLoop(false);
    seek(std::max(time - 2, 0.0), false);
    togglePlay();
    setStatus(QStringLiteral(
        "Auditioning marker with up to 2 seconds of pre-roll. Selection cleared; looping off."));
}

void Studio::selectMarkerRegion(std::optional<double> time) {
    if (busy()) return;
    stop();
    const double p = time.value_or(playhead());
    const double rate = clip().rate;
    const double h = 0.5 / rate;
    const std::vector<double> times = Cue::sortedTimes(markers());
    double start = 0;
    double end = duration();
    for (double t : times)
        if (t <= p + h) start = t;
    for (double t : times)
        if (t > p + h) {
            end = t;
            break;
        }
    if (end - start >= 1 / rate) {
        setSelection(TimeRange{start, end});
        seek(start, false);
        setStatus(QStringLiteral("Selected between markers (file edges bound the first and last region)."));
    } else {
        setStatus(QStringLiteral("No audio after this marker."));
    }
}

void Studio::markSelectionEdges() {
    if (!hasFile() || busy() || !selection()) return;
    const TimeRange edges = *selection();
    // Through the one marker path, so the two markers undo like any other marker change.
    editMarkers(QStringLiteral("Mark selection edges"), [edges](std::vector<Cue>& list) {
        Cue start, end;
        start.time = edges.lower;
        start.name = QStringLiteral("Region start");
        end.time = edges.upper;
        end.name = QStringLiteral("Region end");
        list.push_back(std::move(start));
        list.push_back(std::move(end));
    });
}

} // namespace tq
