#include "main/WaveView/AudioCanvas.hpp"

#include "main/WaveView/WaveNSView.hpp"
#include "main/studio/Studio.hpp"

#include <QVBoxLayout>

namespace tq {

AudioCanvas::AudioCanvas(Studio* studio, bool overview, QWidget* parent)
    : QWidget(parent), studio_(studio), overview_(overview), canvas_(new WaveNSView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
    canvas_->setStudio(studio);
    canvas_->setOverview(overview);
    if (studio) connect(studio, &Studio::changed, this, [this] { follow(studio_); });
}

void AudioCanvas::follow(Studio* studio) {
    canvas_->setStudio(studio);
    canvas_->setOverview(overview_);
    canvas_->refresh();
}

} // namespace tq

#include "moc_AudioCanvas.cpp"
