#include "main/WaveView/panels/WaveGainKnob.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tq {

namespace {

class KnobAccessible : public QAccessibleWidget {
  public:
    explicit KnobAccessible(WaveGainKnob* knob)
        : QAccessibleWidget(knob, QAccessible::Dial, "Gain preview") {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return knob()->valueText();
        if (kind == QAccessible::Name) return QStringLiteral("Gain preview");
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::increaseAction()) knob()->increment();
        if (name == QAccessibleActionInterface::decreaseAction()) knob()->decrement();
    }

  private:
    WaveGainKnob* knob() const { return static_cast<WaveGainKnob*>(widget()); }
};

QAccessibleInterface* knobAccessible(const QString&, QObject* object) {
    if (auto* knob = qobject_cast<WaveGainKnob*>(object)) return new KnobAccessible(knob);
    return nullptr;
}

} // namespace

WaveGainKnob::WaveGainKnob(Studio& studio, QWidget* parent) : QWidget(parent), s_(&studio) {
    static const bool installed = (QAccessible::installFactory(knobAccessible), true);
    (void)installed;
    setFixedSize(sizeHint());
    setAccessibleName("Gain preview");
    setCursor(Qt::SizeVerCursor);
    connect(&studio, &Studio::selectionGainDBChanged, this, [this] { update(); });
}

QString WaveGainKnob::valueText() const {
    return QString::asprintf("%+.1f dB", s_ ? s_->selectionGainDB() : 0.0);
}

void WaveGainKnob::increment() {
    if (s_) s_->setWaveGain(s_->selectionGainDB() + 0.5);
}

void WaveGainKnob::decrement() {
    if (s_) s_->setWaveGain(s_->selectionGainDB() - 0.5);
}

void WaveGainKnob::paintEvent(QPaintEvent*) {
    const double v = ((s_ ? s_->selectionGainDB() : 0) + 24) / 36;
    const QColor orange = systemColor(SystemColor::orange);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QPointF centre = frame.center();
    const double radius = frame.width() / 2 - 1.5;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(withOpacity(orange, 0.25), 3));
    p.drawEllipse(circle);
    // The arc starts at the lower left and runs clockwise over the top.
    p.setPen(QPen(orange, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(circle, 225 * 16, int(std::lround(-270 * std::clamp(v, 0.0, 1.0) * 16)));
    p.translate(centre);
    p.rotate(270 * v - 135);
    p.fillRect(QRectF(-1, -10, 2, 8), orange);
}

void WaveGainKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt_ = event->position();
    dragging_ = false;
}

void WaveGainKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !s_) return;
    const QPointF moved = event->position() - *pressedAt_;
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < 3) return;
    dragging_ = true;
    if (!drag_.start) drag_.start = s_->selectionGainDB();
    const double wanted = *drag_.start - 0.25 * moved.y();
    s_->setWaveGain(std::round(2 * wanted) / 2);
}

void WaveGainKnob::mouseReleaseEvent(QMouseEvent*) {
    pressedAt_.reset();
    dragging_ = false;
    drag_.end();
}

void WaveGainKnob::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !s_) return;
    s_->setSelectionGainDB(0);
    s_->updateSelectionGainPreview();
}

} // namespace tq

#include "moc_WaveGainKnob.cpp"
