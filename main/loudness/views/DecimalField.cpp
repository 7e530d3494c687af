#include "main/loudness/views/DecimalField.hpp"

#include "main/workspace/views/NumberField.hpp"

#include <QLocale>

namespace tq {

DecimalField::DecimalField(int decimals, std::function<double()> read, std::function<void(double)> write,
                           QWidget* parent)
    : QLineEdit(parent), decimals_(decimals), read_(std::move(read)), write_(std::move(write)) {
    connect(this, &QLineEdit::editingFinished, this, &DecimalField::commit);
    setText(format(read_(), decimals_));
}

QString DecimalField::format(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

void DecimalField::refresh() {
    if (hasFocus() && isModified()) return;
    const QString shown = format(read_(), decimals_);
    if (shown != text()) setText(shown);
}

void DecimalField::commit() {
    // An untouched field writes nothing: its rounded text must not replace a finer model value.
    if (isModified())
        if (const std::optional<double> value = NumberField::parse(text())) write_(*value);
    setModified(false);
    const QString shown = format(read_(), decimals_);
    if (shown != text()) setText(shown);
}

} // namespace tq
