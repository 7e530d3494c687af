#include "main/effectsdock/dock/EnvelopeEditor.hpp"

#include "main/effectsdock/EffectsDockModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tq {

namespace {

QColor orange() { return systemColor(SystemColor::orange); }

} // namespace

EnvelopeEditor::EnvelopeEditor(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setAccessibleName(QStringLiteral("Gain envelope editor"));
    setMinimumWidth(40);
    connect(&studio, &Studio::envelopePointsChanged, this, &EnvelopeEditor::follow);
    connect(&studio, &Studio::envelopeSmoothChanged, this, qOverload<>(&QWidget::update));
    follow();
}

void EnvelopeEditor::follow() {
    const std::vector<EnvelopePoint>& points = studio_.envelopePoints();
    while (handles_.size() > points.size()) {
        delete handles_.back();
        handles_.pop_back();
    }
    while (handles_.size() < points.size()) {
        auto* handle = new EnvelopeHandle(*this, int(handles_.size()));
        handles_.push_back(handle);
        handle->show();
    }
    const EffectsDock::EnvelopeGeometry geometry{double(width()), double(height())};
    const int side = handleSide + 4;
    for (size_t i = 0; i < points.size(); ++i) {
        handles_[i]->setIndex(int(i));
        const QPoint centre(int(std::lround(geometry.x(points[i].time))), int(std::lround(geometry.y(points[i].gain))));
        handles_[i]->setGeometry(centre.x() - side / 2, centre.y() - side / 2, side, side);
    }
    update();
}

void EnvelopeEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    follow();
}

void EnvelopeEditor::drag(int index, QPointF location) {
    std::vector<EnvelopePoint> points = studio_.envelopePoints();
    if (index < 0 || size_t(index) >= points.size()) return;
    const EffectsDock::EnvelopeGeometry geometry{double(width()), double(height())};
    const auto [time, gain] = EffectsDock::draggedPoint(points, index, location, geometry);
    // Time first, then gain: two changes of the list, one gesture.
    points[size_t(index)].time = time;
    studio_.setEnvelopePoints(points);
    points = studio_.envelopePoints();
    if (size_t(index) >= points.size()) return;
    points[size_t(index)].gain = gain;
    studio_.setEnvelopePoints(points);
    studio_.setShowEnvelope(true);
}

void EnvelopeEditor::removePoint(int index) {
    std::vector<EnvelopePoint> points = studio_.envelopePoints();
    if (index <= 0 || index >= int(points.size()) - 1) return;
    points.erase(points.begin() + index);
    studio_.setEnvelopePoints(points);
}

void EnvelopeEditor::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(back, canvasColor());
    const EffectsDock::EnvelopeGeometry geometry{double(width()), double(height())};
    painter.setPen(QPen(lineColor(), 0.5));
    for (double y : geometry.gridLines())
        painter.drawLine(QPointF(EffectsDock::EnvelopeGeometry::inset, y), QPointF(width() - 8.0, y));
    const std::vector<QPointF> curve = EffectsDock::envelopeCurve(studio_.envelopePoints(), studio_.envelopeSmooth(), geometry);
    if (curve.empty()) return;
    QPainterPath path(curve.front());
    for (size_t i = 1; i < curve.size(); ++i) path.lineTo(curve[i]);
    painter.setPen(QPen(withOpacity(orange(), 0.85), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

EnvelopeHandle::EnvelopeHandle(EnvelopeEditor& editor, int index)
    : QWidget(&editor), editor_(editor), index_(-1) {
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setIndex(index);
}

void EnvelopeHandle::setIndex(int index) {
    if (index == index_) return;
    index_ = index;
    setAccessibleName(QStringLiteral("Envelope point %1").arg(index + 1));
}

void EnvelopeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = EnvelopeEditor::handleSide;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setBrush(orange());
    painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
    painter.drawEllipse(circle);
}

void EnvelopeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A drag with no minimum distance: the press already moves the point.
    editor_.drag(index_, mapTo(&editor_, event->position()));
}

void EnvelopeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    editor_.drag(index_, mapTo(&editor_, event->position()));
}

void EnvelopeHandle::contextMenuEvent(QContextMenuEvent* event) {
    const int count = int(editor_.studio().envelopePoints().size());
    if (index_ <= 0 || index_ >= count - 1) return;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Remove point"));
    remove->setToolTip(QString::fromStdString(DefinitionText::lookup("Remove point")));
    const int index = index_;
    EnvelopeEditor& editor = editor_;
    if (menu.exec(event->globalPos()) == remove) editor.removePoint(index);
}

} // namespace tq

#include "moc_EnvelopeEditor.cpp"
