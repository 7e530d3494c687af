#include "main/effectsdock/dock/DockParts.hpp"

#include "main/effectsdock/EffectsDockModel.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace tq {

void FilledBand::setFill(const QColor& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

void FilledBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (radius_ <= 0 && !border_.isValid()) {
        painter.fillRect(rect(), fill_);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(area, radius_, radius_);
    painter.fillPath(path, fill_);
    if (border_.isValid()) {
        painter.setPen(QPen(border_, 1));
        painter.drawPath(path);
    }
}

QWidget* hairline(const QColor& colour, QWidget* parent) {
    auto* line = new FilledBand(colour, parent);
    line->setFixedHeight(1);
    return line;
}

SymbolButton::SymbolButton(const QString& symbol, const QColor& tint, int side, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), tint_(tint), side_(side) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

void SymbolButton::setTint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

QSize SymbolButton::sizeHint() const { return {side_ + 4, side_ + 4}; }

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = tint_;
    if (!isEnabled()) colour = withOpacity(colour, 0.35);
    else if (isDown()) colour = colour.lighter(130);
    const QRectF box((width() - side_) / 2.0, (height() - side_) / 2.0, side_, side_);
    SymbolTable::paint(painter, box, symbol_, colour);
}

ClampedField::ClampedField(std::function<double()> read, std::function<void(double)> write, int decimals,
                           QWidget* parent)
    : QLineEdit(parent), read_(std::move(read)), write_(std::move(write)), decimals_(decimals) {
    connect(this, &QLineEdit::returnPressed, this, &ClampedField::commit);
    commitSetText(
        this, [this] { return shown(); }, [this] { commit(); });
    refresh();
}

void ClampedField::refresh() {
    if (hasFocus()) return;
    const QString text = shown();
    if (text != QLineEdit::text()) setText(text);
}

void ClampedField::commit() {
    // Text that still shows the model's value commits nothing: it is the value rounded for showing.
    if (text() != shown()) write_(EffectsDock::fieldNumber(text()));
    setModified(false);
    setText(shown());
}

QString ClampedField::shown() const {
    const double value = read_();
    return decimals_ >= 0 ? QLocale().toString(value, 'f', decimals_)
                          : QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

void ClampedField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    commit();
}

StepSlider::StepSlider(double minimum, double maximum, double step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), minimum_(minimum), maximum_(maximum), step_(step) {
    setBounds(minimum, maximum);
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (!quiet_) emit moved(number());
    });
}

void StepSlider::setBounds(double minimum, double maximum) {
    const double shown = number();
    minimum_ = minimum;
    maximum_ = std::max(maximum, minimum);
    const int steps = step_ > 0 ? int(std::lround((maximum_ - minimum_) / step_)) : 10000;
    quiet_ = true;
    QSlider::setRange(0, std::max(steps, 1));
    setSingleStep(1);
    setPageStep(std::max(steps / 10, 1));
    QSlider::setValue(position(shown));
    quiet_ = false;
}

int StepSlider::position(double value) const {
    if (!std::isfinite(value) || maximum_ <= minimum_) return 0;
    const double fraction = std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0, 1.0);
    return int(std::lround(fraction * maximum()));
}

void StepSlider::setNumber(double value) {
    const int target = position(value);
    if (target == QSlider::value()) return;
    quiet_ = true;
    QSlider::setValue(target);
    quiet_ = false;
}

double StepSlider::number() const {
    if (maximum() <= 0) return minimum_;
    if (step_ > 0) return minimum_ + step_ * value();
    return minimum_ + (maximum_ - minimum_) * double(value()) / maximum();
}

QLabel* dockLabel(const QString& text, double size, const QColor& colour, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(systemFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(colour, 0.45));
    label->setPalette(palette);
    return label;
}

QLabel* dockNote(const QString& text, double size, const QColor& colour, QWidget* parent) {
    QLabel* label = dockLabel(text, size, colour, QFont::Normal, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* functionButton(const QString& text, const QColor& colour, bool fullWidth, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    applyLook(button, std::make_shared<FunctionButton>(colour));
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (fullWidth) button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

void setEnabledIfChanged(QWidget* widget, bool enabled) {
    // Explicitly disabled is the widget's own flag; what a disabled parent imposes is not.
    if (widget->testAttribute(Qt::WA_ForceDisabled) == enabled) widget->setEnabled(enabled);
}

void setVisibleIfChanged(QWidget* widget, bool visible) {
    if (widget->isHidden() == visible) widget->setVisible(visible);
}

} // namespace tq

#include "moc_DockParts.cpp"
