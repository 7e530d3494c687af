#include "main/directfx/views/DirectModulePanel.hpp"

#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/DirectKnob.hpp"
#include "main/effectpane/views/EQTypePicker.hpp"
#include "main/workspace/EffectSymbols.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

bool endsWith(const std::string& key, char c) {
    return !key.empty() && key.back() == c;
}
bool endsWith(const std::string& key, std::string_view tail) {
    return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return toolLabel(text, font, colour, parent);
}

// A tinted box with a rounded hairline: the panel and its group boxes.
class TintedBox : public QWidget {
  public:
    TintedBox(QColor colour, double fill, double stroke, double radius, QWidget* parent = nullptr)
        : QWidget(parent), colour_(colour), fill_(fill), stroke_(stroke), radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(colour_, stroke_), 1));
        painter.setBrush(withOpacity(colour_, fill_));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

  private:
    QColor colour_;
    double fill_, stroke_, radius_;
};

// A hairline in a colour, across the width.
class TintLine : public QWidget {
  public:
    TintLine(QColor colour, QWidget* parent = nullptr) : QWidget(parent), colour_(colour) {
        setFixedHeight(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

  private:
    QColor colour_;
};

// A picker with a caption above it: "Detection" or "Slope".
QWidget* captionedPicker(const QString& caption, const QStringList& options, int width, QColor tint,
                         const DoubleBinding& value, QComboBox** picker, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(label(caption, systemFont(10), tint, box), 0, Qt::AlignHCenter);
    auto* combo = new QComboBox(box);
    combo->addItems(options);
    combo->setFont(systemFont(10));
    combo->setStyleSheet(eqPickerStyleSheet());
    combo->setAccessibleName(caption);
    QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                     [value](int index) { value.set(index); });
    stack->addWidget(combo);
    *picker = combo;
    return box;
}

} // namespace

QString directModuleSymbol(EffectKind kind) {
    return effectKindSymbol(kind);
}

DirectControlType directControlType(EffectKind kind, const std::string& key) {
    if (kind == EffectKind::parametric && endsWith(key, 't')) return DirectControlType::eqType;
    if (key == "detector") return DirectControlType::detector;
    if (key == "slope") return DirectControlType::slope;
    if ((kind == EffectKind::parametric && endsWith(key, 'e')) || endsWith(key, std::string_view("bypass")) ||
        endsWith(key, std::string_view("solo")))
        return DirectControlType::toggle;
    return DirectControlType::knob;
}

// --- Parameter control -----------------------------------------------------------------------

DirectParameterControl::DirectParameterControl(EffectKind kind, const EffectParameter& parameter,
                                               DoubleBinding value, QColor tint, QWidget* parent)
    : QWidget(parent), type_(directControlType(kind, parameter.id)), parameter_(parameter), value_(value) {
    setFont(systemFont(10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switch (type_) {
    case DirectControlType::eqType: {
        auto* picker = new EQTypePicker(value, this);
        picker->setFixedWidth(130);
        layout->addWidget(picker);
        editor_ = picker;
        refresh_ = [picker] { picker->refresh(); };
        break;
    }
    case DirectControlType::detector:
    case DirectControlType::slope: {
        const bool detector = type_ == DirectControlType::detector;
        QComboBox* picker = nullptr;
        layout->addWidget(captionedPicker(detector ? QStringLiteral("Detection") : QStringLiteral("Slope"),
                                          detector ? QStringList{"Peak", "RMS"}
                                                   : QStringList{"12 dB/oct", "24 dB/oct", "48 dB/oct"},
                                          detector ? 90 : 100, tint, value, &picker, this));
        editor_ = picker;
        refresh_ = [picker, value] {
            const int index = int(std::lround(value()));
            if (picker->currentIndex() != index) picker->setCurrentIndex(index);
        };
        break;
    }
    case DirectControlType::toggle: {
        auto* toggle = new PanelCheckBox(QString::fromStdString(parameter.title), this);
        toggle->setFixedWidth(85);
        toggle->setFont(systemFont(10));
        toggle->setLabelColor(tint);
        connect(toggle, &QCheckBox::clicked, toggle, [value](bool on) { value.set(on ? 1 : 0); });
        layout->addWidget(toggle);
        editor_ = toggle;
        refresh_ = [toggle, value] {
            const bool on = value() >= 0.5;
            if (toggle->isChecked() != on) toggle->setChecked(on);
        };
        break;
    }
    case DirectControlType::knob: {
        auto* knob = new DirectKnobView(parameter, value, tint,
                                        DirectHierarchy::primary(kind, parameter.id) ? 34 : 28, this);
        layout->addWidget(knob);
        editor_ = knob;
        refresh_ = [knob] { knob->refresh(); };
        break;
    }
    }
    // The knob carries its own, longer hover text.
    if (type_ != DirectControlType::knob) definition(this, QString::fromStdString(parameter.title));
    refresh();
}

void DirectParameterControl::refresh() {
    if (refresh_) refresh_();
}

// --- Band stepper ----------------------------------------------------------------------------

DirectBandStepper::DirectBandStepper(DoubleBinding value, QColor tint, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), tint_(tint) {
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Bands"));
    setCursor(Qt::PointingHandCursor);
}

void DirectBandStepper::step(int by) {
    const double now = std::round(value_());
    value_.set(std::clamp(now + by, 1.0, 20.0));
}

void DirectBandStepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(tint_, 0.45), 1));
    painter.setBrush(QColor(255, 255, 255, 14));
    painter.drawRoundedRect(r, 4, 4);
    painter.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_);
    const double cx = r.center().x();
    const double h = r.height() / 2;
    QPainterPath up;
    up.moveTo(cx - 3.5, h / 2 + 2);
    up.lineTo(cx + 3.5, h / 2 + 2);
    up.lineTo(cx, h / 2 - 2);
    painter.drawPath(up);
    QPainterPath down;
    down.moveTo(cx - 3.5, h + h / 2 - 2);
    down.lineTo(cx + 3.5, h + h / 2 - 2);
    down.lineTo(cx, h + h / 2 + 2);
    painter.drawPath(down);
}

void DirectBandStepper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    step(event->position().y() < height() / 2.0 ? 1 : -1);
}

// --- Panel -----------------------------------------------------------------------------------

DirectModulePanel::DirectModulePanel(const RackEffect& effect, DirectEffectsModel& model, const Uuid& file,
                                     QColor tint, WorkspacePreferences& layout,
                                     std::vector<QColor> bandColors, QWidget* parent)
    : QWidget(parent), effect_(effect), model_(model), file_(file), tint_(tint), layout_(layout),
      bandColors_(bandColors.empty() ? std::vector<QColor>{tint} : std::move(bandColors)) {
    setAccessibleName(QString::fromUtf8(effect.kind.rawValue().data(), int(effect.kind.rawValue().size())));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(SymbolTable::pixmap(directModuleSymbol(effect.kind), tint, 14, devicePixelRatioF()));
    header->addWidget(symbol);
    header->addWidget(label(accessibleName(), systemFont(11, QFont::Bold), tint, this));
    state_ = label(QString(), systemFont(8), tint, this);
    header->addWidget(state_);
    header->addStretch(1);
    stack->addLayout(header);
    stack->addWidget(new TintLine(withOpacity(tint, 0.5), this));

    auto* row = new QHBoxLayout;
    row->setSpacing(7);
    for (const DirectParameterGroup& group : DirectGrouping::groups(effect)) {
        QWidget* box = groupBox(group);
        boxes_.push_back(box);
        row->addWidget(box, 0, Qt::AlignTop);
    }
    row->addStretch(1);
    stack->addLayout(row);
    stack->addStretch(1);
    refresh();
}

DoubleBinding DirectModulePanel::binding(const EffectParameter& parameter) const {
    DirectEffectsModel* model = &model_;
    const Uuid file = file_;
    const EffectKind kind = effect_.kind;
    return DoubleBinding{
        [model, file, kind, parameter] { return model->parameterValue(file, kind, parameter); },
        [model, file, kind, parameter](double value) { model->setParameter(file, kind, parameter, value); }};
}

int DirectModulePanel::columns(const DirectParameterGroup& group) const {
    return directGroupColumns(effect_.kind, group, layout_.value().horizontalControls);
}

DirectParameterControl* DirectModulePanel::control(const EffectParameter& parameter, int index,
                                                   QWidget* parent) {
    const QColor colour = bandColors_[size_t(index) % bandColors_.size()];
    auto* control = new DirectParameterControl(effect_.kind, parameter, binding(parameter), colour, parent);
    controls_.push_back(control);
    return control;
}

QWidget* DirectModulePanel::groupBox(const DirectParameterGroup& group) {
    const QColor colour = bandColors_[size_t(group.index) % bandColors_.size()];
    auto* box = new TintedBox(colour, 0.045, 0.30, 5, this);
    box->setObjectName(QString::fromStdString(group.title));
    box->setAccessibleName(QString::fromStdString(group.title));
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(5, 5, 5, 5);
    stack->setSpacing(4);
    stack->addWidget(
        label(QString::fromStdString(group.title).toUpper(), systemFont(9, QFont::Bold), colour, box));

    if (effect_.kind == EffectKind::parametric && group.index == 0 && !group.parameters.empty()) {
        const EffectParameter& bands = group.parameters.front();
        const DoubleBinding value = binding(bands);
        auto* caption = label(QStringLiteral("Bands"), systemFont(10), textColor(), box);
        stack->addWidget(caption);
        auto* field = new NumberField([value] { return value(); }, [value](double v) { value.set(v); }, box);
        field->setFixedWidth(50);
        field->setFont(monospacedDigitFont(10));
        field->setAccessibleName(QStringLiteral("EQ band count"));
        field->setStyleSheet(panelControlSheet());
        stack->addWidget(field);
        auto* stepper = new DirectBandStepper(value, colour, box);
        stack->addWidget(stepper);
        refreshers_.push_back([field] { field->refresh(); });
    } else if (effect_.kind == EffectKind::parametric) {
        auto* knobs = new QHBoxLayout;
        knobs->setSpacing(0);
        auto* switches = new QHBoxLayout;
        switches->setSpacing(5);
        for (const EffectParameter& parameter : group.parameters) {
            const bool lower = endsWith(parameter.id, 't') || endsWith(parameter.id, 'e');
            (lower ? switches : knobs)
                ->addWidget(control(parameter, group.index, box), 0, lower ? Qt::AlignVCenter : Qt::AlignTop);
        }
        knobs->addStretch(1);
        switches->addStretch(1);
        stack->addLayout(knobs);
        stack->addLayout(switches);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(5);
        const int count = columns(group);
        for (int c = 0; c < count; ++c) {
            grid->setColumnMinimumWidth(c, 100);
            grid->setColumnStretch(c, 0);
        }
        int i = 0;
        for (const EffectParameter& parameter : group.parameters) {
            auto* cell = control(parameter, group.index, box);
            cell->setFixedWidth(std::max(cell->sizeHint().width(), 0));
            grid->addWidget(cell, i / count, i % count, Qt::AlignTop | Qt::AlignLeft);
            ++i;
        }
        // Columns of fixed width 100.
        auto* holder = new QWidget(box);
        holder->setLayout(grid);
        grid->setContentsMargins(0, 0, 0, 0);
        holder->setFixedWidth(100 * count);
        stack->addWidget(holder);
    }
    stack->addStretch(1);
    return box;
}

void DirectModulePanel::refresh() {
    bool enabled = effect_.enabled;
    for (const RackEffect& module : model_.modules(file_))
        if (module.kind == effect_.kind) {
            enabled = module.enabled;
            break;
        }
    const QString state = enabled ? QStringLiteral("ON") : QStringLiteral("BYPASSED");
    if (state_->text() != state) state_->setText(state);
    for (DirectParameterControl* control : controls_)
        control->refresh();
    for (const auto& refresh : refreshers_)
        refresh();
}

void DirectModulePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(tint_, 0.40), 1));
    painter.setBrush(withOpacity(tint_, 0.035));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace tq

#include "moc_DirectModulePanel.cpp"
