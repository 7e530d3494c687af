#pragma once
// LoopSeamView: the join of a clip, its final 10 ms followed by its first 10 ms, every channel in
// its own row and scaled to its own peak there, so a click or step at the wrap shows. Reads only
// the clip it is given; at most 2 × 10 ms of samples per channel a paint. Main thread only.
#include "main/audio/clip/AudioClip.hpp"

#include <QWidget>

namespace tq {

class LoopSeamView : public QWidget {
    Q_OBJECT
  public:
    explicit LoopSeamView(QWidget* parent = nullptr);

    const AudioClip& audio() const { return audio_; }
    void setAudio(AudioClip audio);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AudioClip audio_;
};

} // namespace tq
