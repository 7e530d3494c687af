#include "main/directfx/views/DirectKnob.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

int directKnobDigits(const EffectParameter& parameter) {
    if (parameter.integral()) return 0;
    if (parameter.unit == "Hz") return parameter.range.lower >= 1 ? 0 : 2;
    return 2;
}

QString directKnobText(const EffectParameter& parameter, double value) {
    // The user's locale, grouping off so the text parses back as typed.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', directKnobDigits(parameter));
}

QString directKnobAccessibleValue(const EffectParameter& parameter, double value) {
    return QString::asprintf("%.2f %s", value, parameter.unit.c_str());
}

DirectDialGeometry DirectDialGeometry::at(double fraction) {
    const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    return {270 * f, f * 270 - 135};
}

// --- Dial ------------------------------------------------------------------------------------

DirectKnobDial::DirectKnobDial(const EffectParameter& parameter, DoubleBinding value, QColor tint,
                               double diameter, QWidget* parent)
    : QWidget(parent), parameter_(parameter), value_(std::move(value)), tint_(tint), diameter_(diameter) {
    setFixedSize(int(diameter), int(diameter));
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QString::fromStdString(parameter.title));
    setCursor(Qt::SizeVerCursor);
    // Read as an adjustable control: its title, its value with the unit, and the arrow keys' steps.
    AccessibleControl control;
    control.role = QAccessible::Dial;
    control.name = [this] { return QString::fromStdString(parameter_.title); };
    control.value = [this] { return directKnobAccessibleValue(parameter_, this->value()); };
    control.range = AccessibleControl::Range{
        [this] { return this->value(); }, [this] { return parameter_.range.lower; },
        [this] { return parameter_.range.upper; }, [this] { return parameter_.integral() ? 1.0 : 0.0; },
        [this](double wanted) { write(wanted); }};
    control.actions = {{QAccessibleActionInterface::increaseAction(), [this] { increment(); }},
                       {QAccessibleActionInterface::decreaseAction(), [this] { decrement(); }}};
    describeAccessible(this, std::move(control));
}

double DirectKnobDial::fraction() const {
    return DirectKnob::fraction(parameter_, value_());
}

QSize DirectKnobDial::sizeHint() const {
    return {int(diameter_), int(diameter_)};
}

void DirectKnobDial::write(double value) {
    value_.set(value);
    update();
    emit written();
}

void DirectKnobDial::refresh() {
    if (fraction() != painted_) update();
}

void DirectKnobDial::increment() {
    write(DirectKnob::normalised(parameter_, fraction() + 0.01));
}

void DirectKnobDial::decrement() {
    write(DirectKnob::normalised(parameter_, fraction() - 0.01));
}

void DirectKnobDial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = 4;
    // The stroke lies on the circle that fills the square, inset by half its width.
    const QRectF circle =
        QRectF(0, 0, diameter_, diameter_).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPen pen(withOpacity(tint_, 0.22), line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    painted_ = fraction();
    const DirectDialGeometry geometry = DirectDialGeometry::at(painted_);
    if (geometry.sweep > 0) {
        pen.setColor(tint_);
        painter.setPen(pen);
        // Qt counts from 3 o'clock anticlockwise: 7:30 is 225°, and clockwise is negative.
        painter.drawArc(circle, 225 * 16, -int(std::lround(geometry.sweep * 16)));
    }

    painter.save();
    painter.translate(diameter_ / 2, diameter_ / 2);
    painter.rotate(geometry.pointer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_);
    // A bar 2 wide and 11 tall whose centre sits 8 above the dial's centre.
    painter.drawRect(QRectF(-1, -8 - 5.5, 2, 11));
    painter.restore();
}

void DirectKnobDial::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press_ = event->position();
    // The gesture's first change happens at the press (a drag with no minimum distance).
    write(DirectKnob::normalised(parameter_, drag_.candidate(fraction(), 0)));
}

void DirectKnobDial::mouseMoveEvent(QMouseEvent* event) {
    if (!press_) return QWidget::mouseMoveEvent(event);
    const double translation = event->position().y() - press_->y();
    write(DirectKnob::normalised(parameter_, drag_.candidate(fraction(), translation)));
}

void DirectKnobDial::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    press_.reset();
    drag_.end();
}

void DirectKnobDial::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    press_.reset();
    drag_.end();
    // The default as it stands: no clamping, no rounding.
    write(parameter_.initial);
}

void DirectKnobDial::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right) return increment();
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Left) return decrement();
    QWidget::keyPressEvent(event);
}

// --- Field -----------------------------------------------------------------------------------

DirectKnobField::DirectKnobField(const EffectParameter& parameter, DoubleBinding value, QWidget* parent)
    : QLineEdit(parent), parameter_(parameter), value_(std::move(value)) {
    setPlaceholderText(QStringLiteral("Value"));
    setFixedWidth(66);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(QString::fromStdString(parameter.title));
    connect(this, &QLineEdit::returnPressed, this, &DirectKnobField::commit);
    commitSetText(
        this, [this] { return directKnobText(parameter_, value_()); }, [this] { commit(); });
    refresh();
}

void DirectKnobField::refresh() {
    if (hasFocus() && isModified()) return;
    const QString text = directKnobText(parameter_, value_());
    if (text != this->text()) setText(text);
    setModified(false);
}

void DirectKnobField::commit() {
    // Text that still shows the value commits nothing (it is the value rounded for showing).
    if (text() != directKnobText(parameter_, value_())) {
        // The number reaches the binding as typed; the binding clamps and rounds.
        if (const std::optional<double> number = NumberField::parse(text())) value_.set(*number);
    }
    setModified(false);
    refresh();
}

void DirectKnobField::focusOutEvent(QFocusEvent* event) {
    commit();
    QLineEdit::focusOutEvent(event);
}

void DirectKnobField::changeEvent(QEvent* event) {
    // The locale follows the system's setting as it changes.
    if (event->type() == QEvent::LocaleChange) {
        setModified(false);
        refresh();
    }
    QLineEdit::changeEvent(event);
}

// --- Knob ------------------------------------------------------------------------------------

DirectKnobView::DirectKnobView(const EffectParameter& parameter, DoubleBinding value, QColor tint,
                               double diameter, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(knobWidth);
    setFont(systemFont(9));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    dial_ = new DirectKnobDial(parameter, value, tint, diameter, this);
    stack->addWidget(dial_, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QString::fromStdString(parameter.title), this);
    title->setFont(systemFont(9));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title->setFixedSize(knobWidth, 24);
    QPalette look = title->palette();
    look.setColor(QPalette::WindowText, textColor());
    title->setPalette(look);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    field_ = new DirectKnobField(parameter, value, this);
    field_->setFont(systemFont(9));
    field_->setStyleSheet(panelControlSheet());
    stack->addWidget(field_, 0, Qt::AlignHCenter);
    auto* unit = new QLabel(QString::fromStdString(parameter.unit), this);
    unit->setFont(systemFont(9));
    look = unit->palette();
    look.setColor(QPalette::WindowText, muted());
    unit->setPalette(look);
    unit->setAlignment(Qt::AlignHCenter);
    stack->addWidget(unit, 0, Qt::AlignHCenter);
    // A drag or a step shows its value in the field at once.
    connect(dial_, &DirectKnobDial::written, field_, &DirectKnobField::refresh);
    definition(this, QString::fromStdString(parameter.title) +
                         QStringLiteral(" • drag vertically, type a value, or double-click to reset"));
}

void DirectKnobView::refresh() {
    dial_->refresh();
    field_->refresh();
}

} // namespace tq

#include "moc_DirectKnob.cpp"
