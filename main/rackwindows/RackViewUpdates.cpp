#include "main/rackwindows/RackViewUpdates.hpp"

#include "main/studio/Studio.hpp"

#include <QMetaObject>

namespace tq {

bool RackViewUpdates::Snapshot::same(const Snapshot& other) const {
    if (!sameRange(selection, other.selection) || channel != other.channel || band != other.band ||
        flags != other.flags || text != other.text || rate != other.rate)
        return false;
    return rackRevision == other.rackRevision || effects == other.effects;
}

RackViewUpdates::Snapshot RackViewUpdates::snapshotOf(const Studio& studio, const Snapshot* previous) {
    Snapshot made;
    made.rackRevision = studio.rackRevision();
    if (previous && previous->rackRevision == made.rackRevision)
        made.effects = previous->effects;
    else
        made.effects = studio.rack();
    made.selection = studio.selection();
    made.channel = studio.selectedChannel();
    made.band = studio.selectedEQBand();
    const bool file = studio.hasFile();
    made.flags = {file,
                  studio.playing(),
                  studio.busy(),
                  studio.compare(),
                  studio.liveRackEnabled(),
                  studio.rackBypassed(),
                  studio.rackTail(),
                  studio.detachedSpectrum()};
    made.text = {file ? QString::fromStdString(studio.active().id.text()) : QString(),
                 file ? studio.active().name : QString(), studio.status(), studio.loopLabel()};
    made.rate = studio.clip().rate;
    return made;
}

RackViewUpdates::RackViewUpdates(Studio& studio, QObject* parent)
    : QObject(parent), studio_(&studio), snapshot_(snapshotOf(studio)) {
    connect(&studio, &Studio::changed, this, &RackViewUpdates::studioChanged);
}

Studio* RackViewUpdates::studio() const {
    return studio_.data();
}

void RackViewUpdates::studioChanged() {
    if (pending_) return;
    pending_ = true;
    // `this` as the context: a check queued for an object that is gone never runs.
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void RackViewUpdates::refresh() {
    // Cleared first, so a change made while the check runs queues a check of its own.
    pending_ = false;
    if (!studio_) return;
    Snapshot next = snapshotOf(*studio_, &snapshot_);
    if (next.same(snapshot_)) {
        // Keeps the newer revision, so the next check need not walk the slots again.
        snapshot_.rackRevision = next.rackRevision;
        return;
    }
    snapshot_ = std::move(next);
    ++revision_;
    emit changed();
}

// Studio's accessor lives with the type it makes, so tq_studio needs nothing of rack views.
RackViewUpdates& Studio::rackViewUpdates() {
    if (!rackViewUpdates_) rackViewUpdates_ = new RackViewUpdates(*this, this);
    return *rackViewUpdates_;
}

} // namespace tq

#include "moc_RackViewUpdates.cpp"
