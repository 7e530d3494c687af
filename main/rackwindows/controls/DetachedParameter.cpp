#include "main/rackwindows/controls/DetachedParameter.hpp"

#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* mutedText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(systemFont(9));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, muted());
    label->setPalette(palette);
    return label;
}

QString pickerSheet() {
    return QStringLiteral(
               "QComboBox{background:rgba(255,255,255,14);color:%1;border:1px solid %2;border-radius:5px;"
               "padding:1px 6px}"
               "QComboBox::drop-down{border:none;width:14px}"
               "QComboBox QAbstractItemView{background:%3;color:%1;selection-background-color:%4}")
        .arg(textColor().name(), withOpacity(lineColor(), 0.8).name(QColor::HexArgb), panel().name(),
             withOpacity(accent(), 0.35).name(QColor::HexArgb));
}

} // namespace

const std::array<QString, 3>& DetachedParameter::slopeNames() {
    static const std::array<QString, 3> names = {QStringLiteral("12 dB/oct"), QStringLiteral("24 dB/oct"),
                                                 QStringLiteral("48 dB/oct")};
    return names;
}

bool DetachedParameter::logarithmic(const EffectParameter& parameter) {
    return parameter.unit == "Hz" && parameter.range.lower > 0;
}

double DetachedParameter::sliderPosition(const EffectParameter& parameter, double value) {
    if (!logarithmic(parameter)) return value;
    return std::log10(std::max(value, parameter.range.lower));
}

double DetachedParameter::valueAt(const EffectParameter& parameter, double position) {
    return logarithmic(parameter) ? std::pow(10.0, position) : position;
}

int DetachedParameter::digits(const EffectParameter& parameter) {
    if (parameter.integral()) return 0;
    if (parameter.unit == "Hz") return parameter.range.lower >= 1 ? 0 : 2;
    return 2;
}

QString DetachedParameter::format(const EffectParameter& parameter, double value, const QLocale& shown) {
    // No group separators: a field 60 points wide shows "20000", not "20,000".
    QLocale locale = shown;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', digits(parameter));
    // No "-0" for a value that rounds to zero.
    const QString zero = locale.toString(0.0, 'f', digits(parameter));
    if (text == locale.negativeSign() + zero) text = zero;
    return text;
}

std::optional<double> DetachedParameter::parse(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

DetachedParameter::DetachedParameter(Studio& studio, const Uuid& id, EffectParameter parameter,
                                     RackViewUpdates& updates, QWidget* parent)
    : QWidget(parent), id_(id), parameter_(std::move(parameter)),
      value_(rackParameterBinding(studio, id, parameter_.id, parameter_.range, parameter_.initial)) {
    const QString title = fromStd(parameter_.title);
    setAccessibleName(title);
    defined(this, parameter_.title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);

    if (parameter_.id == "slope") {
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        auto* label = mutedText(QStringLiteral("Slope"), this);
        row->addWidget(label);
        picker_ = new QComboBox(this);
        picker_->setFont(systemFont(10));
        picker_->setStyleSheet(pickerSheet());
        picker_->setAccessibleName(QStringLiteral("Slope"));
        for (const QString& name : slopeNames()) {
            picker_->addItem(name);
            picker_->setItemData(picker_->count() - 1, fromStd(DefinitionText::lookup(name.toStdString())),
                                 Qt::AccessibleDescriptionRole);
        }
        defined(picker_, "Slope");
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            value_.set(double(index));
            refresh();
        });
        row->addWidget(picker_, 1);
        stack->addLayout(row);
        refresh();
        connect(&updates, &RackViewUpdates::changed, this, &DetachedParameter::refresh);
        return;
    }

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    auto* titleLabel = mutedText(title, this);
    defined(titleLabel, parameter_.title);
    titleRow->addWidget(titleLabel);
    title_ = titleLabel;
    titleRow->addStretch(1);
    titleRow->addWidget(mutedText(fromStd(parameter_.unit), this));
    stack->addLayout(titleRow);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(5);
    slider_ = new ParameterSlider(this);
    slider_->setAccessibleName(title + QStringLiteral(" slider"));
    slider_->setBounds(sliderPosition(parameter_, parameter_.range.lower),
                       sliderPosition(parameter_, parameter_.range.upper), parameter_.integral() ? 1 : 0);
    connect(slider_, &ParameterSlider::moved, this, [this](double position) {
        value_.set(valueAt(parameter_, position));
        refresh();
    });
    controls->addWidget(slider_, 1);
    field_ = new QLineEdit(this);
    field_->setFixedWidth(fieldWidth);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setFont(monospacedDigitFont(10));
    field_->setPlaceholderText(title);
    field_->setAccessibleName(title);
    // The kit's colours through the palette rather than a style sheet: a style-sheet field costs
    // many times more to repaint, and a drag repaints it at every step.
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Base, canvasColor());
    colours.setColor(QPalette::Text, textColor());
    colours.setColor(QPalette::Highlight, withOpacity(accent(), 0.45));
    colours.setColor(QPalette::HighlightedText, textColor());
    colours.setColor(QPalette::PlaceholderText, muted());
    colours.setColor(QPalette::Disabled, QPalette::Text, muted());
    field_->setPalette(colours);
    connect(field_, &QLineEdit::editingFinished, this, &DetachedParameter::commitField);
    commitSetText(
        field_, [this] { return format(parameter_, value_.get()); }, [this] { commitField(); });
    controls->addWidget(field_);
    slider_->setValueText([this] {
        const QString unit = fromStd(parameter_.unit);
        return unit.isEmpty() ? field_->text() : field_->text() + QLatin1Char(' ') + unit;
    });
    stack->addLayout(controls);

    refresh();
    connect(&updates, &RackViewUpdates::changed, this, &DetachedParameter::refresh);
}

DetachedParameter::~DetachedParameter() {
    // A field that loses its focus while the control goes must not commit through a binding that
    // is already gone.
    if (field_) disconnect(field_, nullptr, this, nullptr);
}

void DetachedParameter::refresh() {
    const double current = value_.get();
    if (picker_) {
        const QSignalBlocker quiet(picker_);
        picker_->setCurrentIndex(std::clamp(int(std::lround(current)), 0, int(slopeNames().size()) - 1));
        return;
    }
    if (!slider_->dragging()) slider_->setValue(sliderPosition(parameter_, current));
    // Text being typed stays as it is, with its focus and cursor.
    if (field_->hasFocus() && field_->isModified()) return;
    const QString text = format(parameter_, current);
    if (field_->text() != text) field_->setText(text);
}

void DetachedParameter::setTitle(const QString& title) {
    if (!title_ || title_->text() == title) return;
    title_->setText(title);
    setAccessibleName(title);
    slider_->setAccessibleName(title + QStringLiteral(" slider"));
    field_->setPlaceholderText(title);
    field_->setAccessibleName(title);
}

void DetachedParameter::commitField() {
    // Text that still shows the value commits nothing (it is the value rounded for showing).
    if (field_->text() != format(parameter_, value_.get()))
        if (const std::optional<double> typed = parse(field_->text())) value_.set(*typed);
    field_->setModified(false);
    const QString text = format(parameter_, value_.get());
    if (field_->text() != text) field_->setText(text);
}

void DetachedParameter::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) refresh();
    QWidget::changeEvent(event);
}

} // namespace tq

#include "moc_DetachedParameter.cpp"
