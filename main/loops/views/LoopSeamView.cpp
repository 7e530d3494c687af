#include "main/loops/views/LoopSeamView.hpp"

#include "main/loops/views/LoopEditorGeometry.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QPainter>
#include <QPainterPath>

namespace tq {

LoopSeamView::LoopSeamView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    audio_.rate = 48000;
}

void LoopSeamView::setAudio(AudioClip audio) {
    audio_ = std::move(audio);
    update();
}

void LoopSeamView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
    painter.setClipPath(clip);
    painter.fillRect(rect(), canvasColor());
    painter.setPen(QPen(withOpacity(Qt::white, 0.5), 1));
    painter.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
    for (std::size_t c = 0; c < audio_.channelCount(); ++c) {
        const std::vector<QPointF> points = loopgeometry::seamPoints(audio_, c, w, h);
        if (points.empty()) continue;
        painter.setPen(QPen(loopgeometry::channelColor(c), 1));
        painter.drawPolyline(points.data(), int(points.size()));
    }
}

} // namespace tq

#include "moc_LoopSeamView.cpp"
