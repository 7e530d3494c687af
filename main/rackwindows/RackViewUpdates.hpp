#pragma once
// RackViewUpdates: the one observer through which the rack views (the floating rack and its cards,
// the parameter and EQ controls, the effect editors, the dynamics, character and multiband
// controls) follow a Studio. Studio announces every change of any published property; this folds
// each burst of them into one check, queued on the main event loop, compares a small Snapshot of
// what rack views show with the last one, and emits changed() only when it differs. A change of
// anything else (viewport, zoom, play head, meters) therefore repaints no rack view.
//
// Studio::rackViewUpdates() makes it on first use, as a child of the Studio; it never keeps the
// Studio alive (QPointer), and a check that runs after either is gone does nothing. Only
// Studio::setRack writes the rack and every write moves Studio::rackRevision(), so the slots are
// compared only when that count moved: an unmoved count means the same rack without a walk.
//
// Cost: one snapshot and one comparison per burst, never one per change. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tq {

class Studio;

class RackViewUpdates : public QObject {
    Q_OBJECT
  public:
    // What rack views depend on, field by field.
    struct Snapshot {
        // Studio::rack(), and the rack revision it was read at (not part of the state: it only
        // tells whether the slots need comparing).
        std::vector<RackEffect> effects;
        int rackRevision = 0;
        std::optional<TimeRange> selection;
        std::optional<int> channel;
        int band = 0;
        // hasFile, playing, busy, compare, liveRackEnabled, rackBypassed, rackTail,
        // detachedSpectrum.
        std::array<bool, 8> flags{};
        // Active document id and name (empty without a file), status, loop label.
        std::array<QString, 4> text;
        // Sample rate of the clip on screen.
        double rate = 0;

        // Field by field; the slots only when the rack revisions differ.
        bool same(const Snapshot& other) const;
    };

    explicit RackViewUpdates(Studio& studio, QObject* parent = nullptr);

    // The snapshot of `studio` now. `previous`, when given, lends its slots when the rack has not
    // been assigned since it was taken.
    static Snapshot snapshotOf(const Studio& studio, const Snapshot* previous = nullptr);

    const Snapshot& snapshot() const { return snapshot_; }
    // Counts the announced changes.
    std::int64_t revision() const { return revision_; }
    // Whether a check is queued and has not run.
    bool pending() const { return pending_; }
    Studio* studio() const;

    // Runs the check now (a queued one then finds nothing new).
    void refresh();

  signals:
    // The snapshot changed: rack views read Studio again.
    void changed();

  private:
    void studioChanged();

    QPointer<Studio> studio_;
    Snapshot snapshot_;
    bool pending_ = false;
    std::int64_t revision_ = 0;
};

} // namespace tq
