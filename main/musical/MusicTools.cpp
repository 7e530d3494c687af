#include "main/musical/MusicTools.hpp"

#include "main/history/ParameterTracker.hpp"

namespace tq {

MusicTools::MusicTools(QObject* parent) : QObject(parent) {}

void MusicTools::watchSettings(ParameterTracker& tracker) {
    using M = MusicTools;
    tracker.watch(this, &M::targetBPMChanged, &M::targetBPM, &M::setTargetBPM, QStringLiteral("targetBPM"),
                  QStringLiteral("Target tempo"));
    tracker.watch(this, &M::stretchChanged, &M::stretch, &M::setStretch, QStringLiteral("stretch"),
                  QStringLiteral("Stretch amount"));
    tracker.watch(this, &M::preservePitchChanged, &M::preservePitch, &M::setPreservePitch,
                  QStringLiteral("preservePitch"), QStringLiteral("Preserve pitch"));
    tracker.watch(this, &M::semitonesChanged, &M::semitones, &M::setSemitones, QStringLiteral("semitones"),
                  QStringLiteral("Pitch semitones"));
    tracker.watch(this, &M::centsChanged, &M::cents, &M::setCents, QStringLiteral("cents"),
                  QStringLiteral("Pitch cents"));
    tracker.watch(this, &M::targetNoteChanged, &M::targetNote, &M::setTargetNote,
                  QStringLiteral("targetNote"), QStringLiteral("Target note"));
    tracker.watch(this, &M::referenceChanged, &M::reference, &M::setReference, QStringLiteral("reference"),
                  QStringLiteral("Tuning reference"));
    tracker.watch(this, &M::strengthChanged, &M::strength, &M::setStrength, QStringLiteral("strength"),
                  QStringLiteral("Quantisation strength"));
    tracker.watch(this, &M::sensitivityChanged, &M::sensitivity, &M::setSensitivity,
                  QStringLiteral("sensitivity"), QStringLiteral("Transient sensitivity"));
}

} // namespace tq

#include "moc_MusicTools.cpp"
