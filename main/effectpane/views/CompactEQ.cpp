#include "main/effectpane/views/CompactEQ.hpp"

#include "main/effectpane/views/EQAddPoint.hpp"
#include "main/effectpane/views/EQGeometry.hpp"
#include "main/effectpane/views/EQTypePicker.hpp"
#include "main/effectpane/views/ParametricGraph.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/spectrum/views/EQAnalyserViews.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AdaptiveColumnGrid.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

using namespace EQGeometry;

namespace {

QLabel* mutedLabel(const QString& text, double size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(systemFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, muted());
    label->setPalette(palette);
    return label;
}

// Takes a widget out of view now and deletes it once control is back in the event loop (it may be
// the sender of what is being handled); until then its parent still owns it.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    if (QWidget* parent = widget->parentWidget())
        if (QLayout* layout = parent->layout()) layout->removeWidget(widget);
    widget->deleteLater();
}

double fallbackOf(const std::string& suffix) {
    if (suffix == "f") return 60;
    if (suffix == "q") return 1;
    return 0;
}

ParameterRange clampOf(const std::string& suffix) {
    if (suffix == "f") return {20, 20000};
    if (suffix == "q") return {0.2, 18};
    if (suffix == "t") return {0, 10};
    return {-24, 24};
}

void styleField(QLineEdit* field) {
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(monospacedDigitFont(11));
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, canvasColor());
    colours.setColor(QPalette::Text, textColor());
    colours.setColor(QPalette::Highlight, withOpacity(accent(), 0.45));
    colours.setColor(QPalette::HighlightedText, textColor());
    colours.setColor(QPalette::Disabled, QPalette::Text, muted());
    field->setPalette(colours);
}

} // namespace

CompactEQ::CompactEQ(Studio& studio, const Uuid& effectID, QWidget* parent)
    : QWidget(parent), studio_(&studio), effectID_(effectID) {
    RackViewUpdates& updates = studio.rackViewUpdates();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    graph_ = new ParametricGraph(studio, effectID, updates, this);
    graph_->setFixedHeight(graphHeight);
    stack->addWidget(graph_);
    spectrum_ = new EQSpectrumControls(&studio.liveSpectrum(), this);
    stack->addWidget(spectrum_);
    // The ruler spans the graph's plot, so its labels stand over the graph's own frequencies.
    auto* rulerRow = new QHBoxLayout;
    rulerRow->setContentsMargins(int(plotInset), 0, int(plotInset), 0);
    ruler_ = new EQFrequencyRuler(this);
    rulerRow->addWidget(ruler_);
    stack->addLayout(rulerRow);
    addPoint_ = new EQAddPoint(studio, effectID, updates, this);
    stack->addWidget(addPoint_);

    connect(&updates, &RackViewUpdates::changed, this, &CompactEQ::refresh);
    connect(&studio, &Studio::rackSlotsChanged, this, &CompactEQ::refresh);
    connect(&studio, &Studio::selectedEQBandChanged, this, &CompactEQ::refresh);
    refresh();
}

RackEffect CompactEQ::eqEffect() const {
    return studio_ ? slotOrDefault(*studio_, effectID_) : RackEffect(EffectKind::parametric);
}

int CompactEQ::band() const {
    const int count = bandCount(eqEffect());
    const int selected = studio_ ? studio_->selectedEQBand() : 0;
    return std::max(std::min(selected, count - 1), 0);
}

DoubleBinding CompactEQ::value(const std::string& suffix) const {
    const QPointer<Studio> studio = studio_;
    const Uuid id = effectID_;
    const std::string key = bandKey(band(), suffix.empty() ? 'g' : suffix.front());
    const double fallback = fallbackOf(suffix);
    const ParameterRange range = clampOf(suffix);
    DoubleBinding binding;
    binding.get = [studio, id, key, fallback] {
        const RackEffect* slot = studio ? findSlot(*studio, id) : nullptr;
        return slot ? slot->value(key) : fallback;
    };
    binding.set = [studio, id, key, range](double x) {
        if (!std::isfinite(x) || !studio) return;
        std::vector<RackEffect> rack = studio->rack();
        const auto found =
            std::find_if(rack.begin(), rack.end(), [&](const RackEffect& e) { return e.id == id; });
        if (found == rack.end()) return;
        found->values[key] = std::max(range.lower, std::min(x, range.upper));
        studio->setRack(rack);
    };
    return binding;
}

void CompactEQ::reset() {
    const RackEffect fresh(EffectKind::parametric);
    const int edited = band();
    for (char suffix : {'f', 'g', 'q', 't'})
        value(std::string(1, suffix)).set(fresh.value(bandKey(edited, suffix)));
}

QString CompactEQ::format(const std::string& suffix, double value, const QLocale& shown) {
    QLocale locale = shown;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const int digits = suffix == "f" ? 0 : 2;
    QString text = locale.toString(value, 'f', digits);
    const QString zero = locale.toString(0.0, 'f', digits);
    if (text == locale.negativeSign() + zero) text = zero;
    return text;
}

std::optional<double> CompactEQ::parse(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

void CompactEQ::refresh() {
    if (!studio_) return;
    const RackEffect effect = eqEffect();
    const int count = bandCount(effect);
    if (count < 1) {
        if (editor_) {
            retire(editor_);
            editor_ = nullptr;
            grid_ = controlsBox_ = nullptr;
            picker_ = nullptr;
            buttons_.clear();
            controls_ = {};
            builtOrder_.clear();
            builtBand_ = builtSelected_ = -1;
        }
        return;
    }
    if (!editor_) buildEditor();
    const std::vector<int> order = effect.eqBandOrder();
    if (order != builtOrder_ || studio_->selectedEQBand() != builtSelected_ || band() != builtBand_)
        buildGrid();
    if (band() != builtBand_) buildControls();
    refreshValues();
}

void CompactEQ::buildEditor() {
    editor_ = new QWidget(this);
    auto* column = new QVBoxLayout(editor_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(6);
    auto* hintLabel = mutedLabel(QString::fromUtf8(hint), 9, editor_);
    hintLabel->setMinimumWidth(0);
    hintRow->addWidget(hintLabel, 1);
    reset_ = new QPushButton(QStringLiteral("Reset"), editor_);
    applyLook(reset_, std::make_shared<FunctionButton>(textColor()));
    reset_->setFont(systemFont(10));
    reset_->setAccessibleName(QStringLiteral("Reset"));
    definition(reset_, QStringLiteral("Reset selected band"));
    connect(reset_, &QPushButton::clicked, this, [this] { reset(); });
    hintRow->addWidget(reset_);
    column->addLayout(hintRow);
    static_cast<QVBoxLayout*>(layout())->addWidget(editor_);
    editor_->show();
}

void CompactEQ::buildGrid() {
    const RackEffect effect = eqEffect();
    builtOrder_ = effect.eqBandOrder();
    builtSelected_ = studio_->selectedEQBand();
    retire(grid_);
    buttons_.clear();
    grid_ = new QWidget(editor_);
    auto* cells = new AdaptiveColumnGrid(28, 4, grid_);
    cells->setContentsMargins(0, 0, 0, 0);
    const int edited = band();
    for (size_t place = 0; place < builtOrder_.size(); ++place) {
        const int index = builtOrder_[place];
        const bool selected = index == edited;
        auto* button = new QPushButton(QString::asprintf("%lld", static_cast<long long>(place + 1)), grid_);
        button->setFont(systemFont(11, QFont::DemiBold));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        const QColor fill = withOpacity(bandColor(index), selected ? 1.0 : 0.3);
        button->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:4px;"
                           "padding:5px 0px}")
                .arg(fill.name(QColor::HexArgb), selected ? QStringLiteral("black") : textColor().name()));
        button->setAccessibleName(QStringLiteral("Select EQ band %1").arg(place + 1));
        button->setProperty("band", index);
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (studio_) studio_->setSelectedEQBand(index);
        });
        cells->addWidget(button);
        buttons_.push_back(button);
    }
    static_cast<QVBoxLayout*>(editor_->layout())->insertWidget(0, grid_);
    grid_->show();
}

CompactEQ::Control CompactEQ::makeControl(const QString& title, const std::string& suffix,
                                          const QString& unit, double lower, double upper, bool logarithmic) {
    Control made;
    made.suffix = suffix;
    made.band = band();
    made.box = new QWidget(controlsBox_);
    made.box->setObjectName(QString::fromStdString(suffix) + QStringLiteral("-") +
                            QString::number(made.band));
    defined(made.box, title.toStdString());
    auto* column = new QVBoxLayout(made.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    auto* titleLabel = mutedLabel(title, 11, made.box);
    defined(titleLabel, title.toStdString());
    header->addWidget(titleLabel);
    header->addStretch(1);
    made.field = new QLineEdit(made.box);
    made.field->setFixedWidth(fieldWidth);
    styleField(made.field);
    header->addWidget(made.field);
    auto* unitLabel = mutedLabel(unit, 11, made.box);
    unitLabel->setFixedWidth(18);
    unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(unitLabel);
    column->addLayout(header);
    made.slider = new ParameterSlider(made.box);
    made.slider->setBounds(logarithmic ? std::log10(lower) : lower, logarithmic ? std::log10(upper) : upper,
                           0);
    column->addWidget(made.slider);
    made.slider->setValueText([field = made.field, unit] {
        return unit.isEmpty() ? field->text() : field->text() + QLatin1Char(' ') + unit;
    });

    const DoubleBinding binding = value(suffix);
    connect(made.slider, &ParameterSlider::moved, made.box, [binding, logarithmic](double position) {
        binding.set(logarithmic ? std::pow(10.0, position) : position);
    });
    QLineEdit* field = made.field;
    const auto commit = [binding, field, suffix] {
        // Text that still shows the value (focus leaving an untouched field) commits nothing.
        if (field->text() != format(suffix, binding.get()))
            if (const std::optional<double> typed = parse(field->text())) binding.set(*typed);
        field->setModified(false);
        field->setText(format(suffix, binding.get()));
    };
    connect(field, &QLineEdit::editingFinished, made.box, commit);
    commitSetText(
        field, [binding, suffix] { return format(suffix, binding.get()); }, commit);
    return made;
}

void CompactEQ::buildControls() {
    builtBand_ = band();
    retire(picker_);
    retire(controlsBox_);
    controlsBox_ = new QWidget(editor_);
    auto* column = new QVBoxLayout(controlsBox_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    picker_ = new EQTypePicker(value("t"), editor_);
    controls_[0] = makeControl(QStringLiteral("Frequency"), "f", QStringLiteral("Hz"), 20, 20000, true);
    controls_[1] = makeControl(QStringLiteral("Gain"), "g", QStringLiteral("dB"), -24, 24, false);
    controls_[2] = makeControl(QStringLiteral("Q"), "q", QString(), 0.2, 18, true);
    for (const Control& control : controls_)
        column->addWidget(control.box);
    auto* editorColumn = static_cast<QVBoxLayout*>(editor_->layout());
    const int afterGrid = editorColumn->indexOf(grid_) + 1;
    editorColumn->insertWidget(afterGrid, picker_, 0, Qt::AlignLeft);
    editorColumn->insertWidget(afterGrid + 1, controlsBox_);
    picker_->show();
    controlsBox_->show();
}

void CompactEQ::refreshValues() {
    if (!picker_) return;
    const RackEffect effect = eqEffect();
    const int position = bandPosition(effect, builtBand_);
    picker_->refresh();
    static const char* titles[] = {"Frequency", "Gain", "Q"};
    for (size_t i = 0; i < controls_.size(); ++i) {
        Control& control = controls_[i];
        const DoubleBinding binding = value(control.suffix);
        const double current = binding.get();
        const bool logarithmic = control.suffix != "g";
        if (!control.slider->dragging())
            control.slider->setValue(logarithmic ? std::log10(std::max(current, 1e-9)) : current);
        const QString name = QStringLiteral("Band %1 %2").arg(position).arg(QString::fromUtf8(titles[i]));
        control.field->setAccessibleName(name);
        control.slider->setAccessibleName(name + QStringLiteral(" slider"));
        if (!(control.field->hasFocus() && control.field->isModified())) {
            const QString text = format(control.suffix, current);
            if (control.field->text() != text) control.field->setText(text);
        }
    }
    // Notch, the filters and Off have no gain.
    controls_[1].box->setEnabled(value("t").get() < 3);
}

void CompactEQ::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) refreshValues();
    QWidget::changeEvent(event);
}

} // namespace tq

#include "moc_CompactEQ.cpp"
