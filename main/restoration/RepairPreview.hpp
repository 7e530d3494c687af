#pragma once
// RepairPreview: the live repair preview of the restoration panel. prepare() builds a RepairAudio
// of the active document off the main thread and hands it to Studio as the live player's repair
// stage (restarting playback through it when it was playing); update() sends the settings, the
// selection and the bypass switch to the library as twelve words and says in `message` what the
// user hears; apply() renders the chosen tool offline over the prepared audio and commits it as
// one undoable edit; cancel() drops the source and any preparation in flight.
//
// Every prepare, cancel and apply renews `token`: background work comes back through one queued
// call and counts only while its token is current, the same document is active and both the
// preview and the studio still exist.
//
// Main thread only.
// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/restoration/RepairAudio.hpp"
#endif

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace tq {

class RepairMasterSettings;
class Studio;

class RepairPreview : public QObject {
    Q_OBJECT
  public:
    explicit RepairPreview(QObject* parent = nullptr);

    const std::shared_ptr<RepairAudio>& audio() const { return audio_; }
    const QString& message() const { return message_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    bool ready() const { return ready_; }
    const Uuid& token() const { return token_; }
    const std::array<double, 12>& values() const { return values_; }
    const std::optional<Uuid>& sourceID() const { return sourceID_; }

    void prepare(Studio& studio, RepairMasterSettings& settings);
    void update(Studio& studio, const RepairMasterSettings& settings);
    void apply(Studio& studio, const RepairMasterSettings& settings);
    void cancel(Studio& studio, bool resume);

  signals:
    void audioChanged();
    void messageChanged();
    void enabledChanged();
    void readyChanged();

  private:
    void setAudio(std::shared_ptr<RepairAudio> value);
    void setMessage(const QString& value);
    void setReady(bool value);

    std::shared_ptr<RepairAudio> audio_;
    QString message_ = QStringLiteral("Preparing your audio\u2026");
    bool enabled_ = true;
    bool ready_ = false;
    Uuid token_ = Uuid::random();
    std::array<double, 12> values_{};
    std::optional<Uuid> sourceID_;
};

} // namespace tq
