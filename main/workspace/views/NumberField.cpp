#include "main/workspace/views/NumberField.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FieldFocus.hpp"

#include <QFocusEvent>
#include <QLocale>

#include <cmath>

namespace tq {

NumberField::NumberField(std::function<double()> read, std::function<void(double)> write, QWidget* parent)
    : QLineEdit(parent), read_(std::move(read)), write_(std::move(write)) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::returnPressed, this, &NumberField::commit);
    commitSetText(
        this, [this] { return format(read_(), decimals_); }, [this] { commit(); });
    refresh();
}

std::optional<double> NumberField::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString NumberField::format(double value, int decimals) {
    if (decimals >= 0) return QLocale().toString(value, 'f', decimals);
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

void NumberField::setDecimals(int decimals) {
    decimals_ = decimals;
    refresh();
}

void NumberField::refresh() {
    if (hasFocus() && isModified()) return;
    const QString text = format(read_(), decimals_);
    if (text != QLineEdit::text()) setText(text);
    setModified(false);
}

void NumberField::commit() {
    // Text that still shows the model's value commits nothing: it is the value rounded for showing.
    const bool changed = text() != format(read_(), decimals_);
    setModified(false);
    if (changed)
        if (const std::optional<double> value = parse(text())) write_(*value);
    const QString shown = format(read_(), decimals_);
    if (shown != QLineEdit::text()) setText(shown);
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    commit();
    QLineEdit::focusOutEvent(event);
}

QString panelControlSheet() {
    const QString text = textColor().name();
    const QString line = withOpacity(lineColor(), 0.9).name(QColor::HexArgb);
    const QString fill = QStringLiteral("rgba(255,255,255,14)");
    const QString dim = muted().name();
    const QString tint = accent().name();
    return QStringLiteral(
               "QLineEdit{background:%3;color:%1;border:1px solid %2;border-radius:5px;padding:1px 5px;"
               "selection-background-color:%5}"
               "QLineEdit:disabled{color:%4}"
               "QComboBox{background:%3;color:%1;border:1px solid %2;border-radius:5px;padding:1px 6px}"
               "QComboBox:disabled{color:%4}"
               "QComboBox::drop-down{border:none;width:14px}"
               "QComboBox QAbstractItemView{background:%6;color:%1;border:1px solid %2;"
               "selection-background-color:%5}"
               "QSlider::groove:horizontal{height:3px;background:%2;border-radius:1px}"
               "QSlider::sub-page:horizontal{background:%5;border-radius:1px}"
               "QSlider::sub-page:horizontal:disabled{background:%4}"
               "QSlider::handle:horizontal{width:12px;height:12px;margin:-5px 0;border-radius:6px;"
               "background:%1}"
               "QSlider::handle:horizontal:disabled{background:%4}"
               "QGroupBox{color:%1;border:1px solid %2;border-radius:6px;margin-top:14px;"
               "background:rgba(255,255,255,6)}"
               "QGroupBox::title{subcontrol-origin:margin;subcontrol-position:top left;left:8px;"
               "padding:0 3px;color:%1}"
               "QGroupBox:disabled{color:%4}")
        .arg(text, line, fill, dim, tint, panel().name());
}

} // namespace tq

#include "moc_NumberField.cpp"
