// Studio: the active document's bars-and-beats grid: changes with undo, and snapping to it.
#include "main/studio/Studio.hpp"

#include <QPointer>

#include <algorithm>

namespace tq {

void Studio::updateMusicGrid(const std::function<void(MusicalGrid&)>& change) {
    if (!hasFile() || busy()) return;
    const MusicalGrid before = musicGrid();
    MusicalGrid after = before;
    change(after);
    if (!after.valid()) {
        setStatus(QStringLiteral("Tempo: 20–400 BPM; time signature: 1–16 beats."));
        return;
    }
    const Uuid documentID = active().id;
    QPointer<Studio> self(this);
    // Looked up by id, not by tab: the step may be undone while another document is active, and
    // does nothing once its document is closed.
    auto restore = [self, documentID](const MusicalGrid& grid) {
        if (!self) return;
        for (Session& session : self->documents_.sessions)
            if (session.id == documentID) {
                session.music = grid;
                self->documentsEdited();
                self->setRevision(self->revision() + 1);
                return;
            }
    };
    parameterHistory_->record(
        QStringLiteral("grid-") + QString::fromStdString(documentID.text()).toUpper(),
        QStringLiteral("Musical grid"), [restore, before] { restore(before); },
        [restore, after] { restore(after); });
    documents_.activeSession()->music = after;
    documentsEdited();
    setRevision(revision() + 1);
}

void Studio::snapToMusic() {
    if (!hasFile() || busy()) return;
    const MusicalGrid grid = musicGrid();
    const double end = double(clip().frames()) / clip().rate;
    auto snapped = [&](double time) { return std::max(std::min(grid.nearest(time), end), 0.0); };
    if (!selection()) {
        const double target = snapped(playhead());
        if (target != playhead()) setPlayhead(target);
        return;
    }
    const double start = snapped(selection()->lower);
    const double stop = snapped(selection()->upper);
    if (!(stop > start)) return;
    setSelection(TimeRange{start, stop});
    if (playhead() != start) setPlayhead(start);
}

} // namespace tq
