#pragma once
// SectionSettingsForm: the values being typed into the settings of one section (name, gain in dB,
// fades in seconds). Studio keeps one per section identity for its whole life, so a panel can be
// closed and rebuilt without losing what was typed; the form is never refreshed from its section.
// Main thread only.
#include <QObject>
#include <QString>

namespace tq {

struct AudioSection;

class SectionSettingsForm : public QObject {
    Q_OBJECT
  public:
    // From the section's values, or empty and zero without one.
    explicit SectionSettingsForm(const AudioSection* section, QObject* parent = nullptr);

    const QString& name() const { return name_; }
    void setName(const QString& value) {
        if (value == name_) return;
        name_ = value;
        emit nameChanged();
    }
    double gain() const { return gain_; }
    void setGain(double value) {
        if (value == gain_) return;
        gain_ = value;
        emit gainChanged();
    }
    double fadeIn() const { return fadeIn_; }
    void setFadeIn(double value) {
        if (value == fadeIn_) return;
        fadeIn_ = value;
        emit fadeInChanged();
    }
    double fadeOut() const { return fadeOut_; }
    void setFadeOut(double value) {
        if (value == fadeOut_) return;
        fadeOut_ = value;
        emit fadeOutChanged();
    }

  signals:
    void nameChanged();
    void gainChanged();
    void fadeInChanged();
    void fadeOutChanged();

  private:
    QString name_;
    double gain_ = 0;
    double fadeIn_ = 0;
    double fadeOut_ = 0;
};

} // namespace tq
