#pragma once
// MusicTools: the settings of the musical tools (tempo, stretch, pitch, tuning, quantise), owned
// by Studio as musicTools and never stored. Every published property announces its change through
// its own signal and changed(); the settings history watches them (watchSettings), so their undo
// steps stand in the active document's history beside its audio edits. The detection result
// (detectedHz, detectedLabel, detectedAudio) is written by the pitch commands and not watched.
//
// Main thread only.
#include <QObject>
#include <QString>

// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/audio/clip/AudioClip.hpp"
#endif

#include <optional>

namespace tq {

class ParameterTracker;

class MusicTools : public QObject {
    Q_OBJECT
  public:
    explicit MusicTools(QObject* parent = nullptr);

    // Tempo wanted by a tempo change, in BPM.
    double targetBPM() const { return targetBPM_; }
    void setTargetBPM(double value) { publish(targetBPM_, value, &MusicTools::targetBPMChanged); }
    // Length wanted by a stretch, in percent of the current length.
    double stretch() const { return stretch_; }
    void setStretch(double value) { publish(stretch_, value, &MusicTools::stretchChanged); }
    // Tempo and stretch keep the pitch (time-pitch) rather than moving it like tape.
    bool preservePitch() const { return preservePitch_; }
    void setPreservePitch(bool value) { publish(preservePitch_, value, &MusicTools::preservePitchChanged); }
    double semitones() const { return semitones_; }
    void setSemitones(double value) { publish(semitones_, value, &MusicTools::semitonesChanged); }
    double cents() const { return cents_; }
    void setCents(double value) { publish(cents_, value, &MusicTools::centsChanged); }
    // The MIDI note tuning aims at; each detection sets it to the nearest note.
    int targetNote() const { return targetNote_; }
    void setTargetNote(int value) { publish(targetNote_, value, &MusicTools::targetNoteChanged); }
    // Reference pitch of A4 in Hz (400...480).
    double reference() const { return reference_; }
    void setReference(double value) { publish(reference_, value, &MusicTools::referenceChanged); }
    const std::optional<double>& detectedHz() const { return detectedHz_; }
    void setDetectedHz(const std::optional<double>& value) {
        publish(detectedHz_, value, &MusicTools::detectedHzChanged);
    }
    const QString& detectedLabel() const { return detectedLabel_; }
    void setDetectedLabel(const QString& value) {
        publish(detectedLabel_, value, &MusicTools::detectedLabelChanged);
    }
    // Quantise strength in percent.
    double strength() const { return strength_; }
    void setStrength(double value) { publish(strength_, value, &MusicTools::strengthChanged); }
    // Transient threshold as a fraction of the loudest peak.
    double sensitivity() const { return sensitivity_; }
    void setSensitivity(double value) { publish(sensitivity_, value, &MusicTools::sensitivityChanged); }

    // The audio the last detection analysed (not published): tuning needs the selection to hold
    // exactly this audio still.
    const std::optional<AudioClip>& detectedAudio() const { return detectedAudio_; }
    void setDetectedAudio(std::optional<AudioClip> value) { detectedAudio_ = std::move(value); }

    // Registers the watches of the nine tool settings with the document model's tracker.
    void watchSettings(ParameterTracker& tracker);

  signals:
    void changed();
    void targetBPMChanged();
    void stretchChanged();
    void preservePitchChanged();
    void semitonesChanged();
    void centsChanged();
    void targetNoteChanged();
    void referenceChanged();
    void detectedHzChanged();
    void detectedLabelChanged();
    void strengthChanged();
    void sensitivityChanged();

  private:
    // Exact comparison, so that a change to or between NaNs is still announced.
    template <class T, class Signal> void publish(T& field, const T& value, Signal signal) {
        if (field == value) return;
        field = value;
        emit(this->*signal)();
        emit changed();
    }

    double targetBPM_ = 120;
    double stretch_ = 100;
    bool preservePitch_ = true;
    double semitones_ = 0;
    double cents_ = 0;
    int targetNote_ = 69;
    double reference_ = 440;
    std::optional<double> detectedHz_;
    QString detectedLabel_ = QStringLiteral("Select a steady single note and choose Detect pitch.");
    double strength_ = 100;
    double sensitivity_ = 0.2;
    std::optional<AudioClip> detectedAudio_;
};

} // namespace tq
