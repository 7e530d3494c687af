#include "main/workspace/views/BuiltInEffectsPanel.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelHeading.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// A function button whose label is leading aligned across its width and shrinks before it is cut.
class EffectButton : public QPushButton {
  public:
    EffectButton(const QString& text, const QColor& tint, QWidget* parent)
        : QPushButton(text, parent), look_(tint) {
        setFont(look_.font());
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover, false);
    }
    QSize sizeHint() const override {
        return look_.sizeFor(text()).toSize().expandedTo(QSize(0, int(look_.minimumSize().height())));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChipLook chip = look_.chip({isEnabled(), isDown()});
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, look_.cornerRadius(), look_.cornerRadius());
        painter.fillPath(shape, chip.fill);
        painter.setPen(QPen(chip.stroke, chip.strokeWidth));
        painter.drawPath(shape);
        const QMarginsF pad = look_.padding();
        drawFittedText(painter, QRectF(rect()).marginsRemoved(pad), text(), look_.font(), chip.text);
    }

  private:
    FunctionButton look_;
};

// The settings of the selected rack slot (Studio::expandedEffect) beside the add buttons: which
// slot, its presets menu, and one DetachedParameter per parameter, two to a 130-point column. Built
// again only when another slot is chosen or the slots change; values update in place.
class SelectedEffectStrip : public QWidget {
  public:
    explicit SelectedEffectStrip(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
        setAccessibleName(QStringLiteral("Selected effect"));
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(10);
        connect(&studio.rackViewUpdates(), &RackViewUpdates::changed, this, [this] { sync(); });
        connect(&studio, &Studio::expandedEffectChanged, this, [this] { sync(); });
        connect(&studio, &Studio::selectedEQBandChanged, this, [this] { sync(); });
        sync();
    }

    // Of a parametric EQ the strip shows the band every EQ view has selected, numbered as they
    // number it: by its place in frequency order (30 Hz before 60 Hz), not by where it is stored.
    static std::optional<int> shownBand(const RackEffect& slot, int selected) {
        if (slot.kind != EffectKind::parametric) return std::nullopt;
        const int bands = int(slot.value("bands"));
        if (bands <= 0) return std::nullopt;
        return std::clamp(selected, 0, bands - 1);
    }
    static QString bandTitle(const RackEffect& slot, int band) {
        const std::vector<int> order = slot.eqBandOrder();
        const auto found = std::find(order.begin(), order.end(), band);
        const int position = found == order.end() ? band + 1 : int(found - order.begin()) + 1;
        return QStringLiteral("Band %1 · frequency").arg(position);
    }

    // The slot shown, when the selected effect is in the rack.
    std::optional<RackEffect> shown() const {
        if (const std::optional<Uuid>& id = studio_.expandedEffect())
            for (const RackEffect& slot : studio_.rack())
                if (slot.id == *id) return slot;
        return std::nullopt;
    }

  private:
    // What the built widgets depend on: the slot list, the shown slot and its EQ band count.
    QString layoutKey() const {
        QString key;
        for (const RackEffect& slot : studio_.rack())
            key += QString::fromStdString(slot.id.text()) + QString::number(slot.kind.tag()) + u';';
        if (const std::optional<RackEffect> slot = shown())
            key += QStringLiteral("|") + QString::fromStdString(slot->id.text()) + u'/' +
                   QString::number(slot->kind == EffectKind::parametric ? slot->value("bands") : 0) + u'/' +
                   QString::number(shownBand(*slot, studio_.selectedEQBand()).value_or(-1));
        return key;
    }

    void sync() {
        const QString key = layoutKey();
        if (key != key_) {
            key_ = key;
            rebuild();
        }
        const bool enabled = !studio_.busy() && !studio_.compare();
        for (QWidget* control : controls_)
            control->setEnabled(enabled);
        // The band keeps its controls while its number follows the frequency order (a rebuild
        // would end a drag of its frequency across another band).
        if (bandFrequency_)
            if (const std::optional<RackEffect> slot = shown())
                bandFrequency_->setTitle(bandTitle(*slot, bandShown_));
    }

    void rebuild() {
        while (QLayoutItem* item = row_->takeAt(0)) {
            // Out of the tree at once, deleted later: the slot picker may be what called.
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
            delete item;
        }
        controls_.clear();
        bandFrequency_ = nullptr;
        const QColor tint = WorkbenchPalette::plugins();
        const std::optional<RackEffect> slot = shown();

        auto* first = new QWidget(this);
        first->setFixedWidth(SingleEffectPresets::labelWidth);
        auto* stack = new QVBoxLayout(first);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(5);
        stack->setAlignment(Qt::AlignTop);
        stack->addWidget(
            new FittedLabel(QStringLiteral("SELECTED EFFECT"), systemFont(9, QFont::Bold), tint, first));
        if (studio_.rack().empty()) {
            auto* note = new QLabel(QStringLiteral("Add an effect to adjust its settings here."), first);
            note->setWordWrap(true);
            note->setFont(systemFont(10));
            QPalette palette = note->palette();
            palette.setColor(QPalette::WindowText, muted());
            note->setPalette(palette);
            stack->addWidget(note);
        } else {
            auto* picker = new QComboBox(first);
            picker->setFont(systemFont(10));
            picker->setAccessibleName(QStringLiteral("Rack slot"));
            picker->setStyleSheet(
                QStringLiteral(
                    "QComboBox{background:rgba(255,255,255,14);color:%1;border:1px solid %2;"
                    "border-radius:5px;padding:2px 6px}QComboBox::drop-down{border:none;width:14px}"
                    "QComboBox QAbstractItemView{background:%3;color:%1;selection-background-color:%4}")
                    .arg(textColor().name(), withOpacity(lineColor(), 0.8).name(QColor::HexArgb),
                         panel().name(), withOpacity(accent(), 0.35).name(QColor::HexArgb)));
            definition(picker, QStringLiteral("Choose the rack effect whose settings are shown here."));
            int index = 0;
            for (const RackEffect& effect : studio_.rack()) {
                picker->addItem(QString::number(++index) + QStringLiteral(" · ") +
                                    QString::fromStdString(effectDisplayName(effect)),
                                QString::fromStdString(effect.id.text()));
                if (slot && effect.id == slot->id) picker->setCurrentIndex(index - 1);
            }
            if (!slot) {
                picker->insertItem(0, QStringLiteral("Choose an effect"));
                picker->setCurrentIndex(0);
            }
            connect(picker, &QComboBox::activated, this, [this, picker](int chosen) {
                if (const std::optional<Uuid> id =
                        Uuid::parse(picker->itemData(chosen).toString().toStdString()))
                    studio_.setExpandedEffect(*id);
            });
            stack->addWidget(picker);
            controls_.push_back(picker);
            if (slot)
                stack->addWidget(
                    new SingleEffectPresets(studio_, slot->id, EffectPresetLibrary::shared(), first));
        }
        row_->addWidget(first, 0, Qt::AlignTop);
        if (!slot) return;
        const auto custom = BuiltInEffectsPanel::slotControls().find(int(slot->kind.tag()));
        if (custom != BuiltInEffectsPanel::slotControls().end() && custom->second)
            if (QWidget* controls = custom->second(studio_, slot->id)) {
                row_->addWidget(controls, 0, Qt::AlignTop);
                return;
            }

        std::vector<EffectParameter> shownParameters;
        const std::optional<int> band = shownBand(*slot, studio_.selectedEQBand());
        const std::string bandPrefix = band ? "b" + std::to_string(*band) : std::string();
        for (EffectParameter parameter : slot->kind.parameters()) {
            // Of a parametric EQ the count and the selected band.
            if (slot->kind == EffectKind::parametric && parameter.id != "bands") {
                if (!band || parameter.id.size() != bandPrefix.size() + 1 ||
                    parameter.id.compare(0, bandPrefix.size(), bandPrefix) != 0)
                    continue;
                if (parameter.id.back() == 'f') parameter.title = bandTitle(*slot, *band).toStdString();
            }
            shownParameters.push_back(parameter);
        }
        for (std::size_t start = 0; start < shownParameters.size(); start += 2) {
            auto* column = new QWidget(this);
            column->setFixedWidth(130);
            auto* cells = new QVBoxLayout(column);
            cells->setContentsMargins(0, 0, 0, 0);
            cells->setSpacing(8);
            cells->setAlignment(Qt::AlignTop);
            for (std::size_t i = start; i < std::min(start + 2, shownParameters.size()); ++i) {
                auto* control = new DetachedParameter(studio_, slot->id, shownParameters[i],
                                                      studio_.rackViewUpdates(), column);
                cells->addWidget(control);
                controls_.push_back(control);
                if (band && shownParameters[i].id == bandPrefix + "f") {
                    bandFrequency_ = control;
                    bandShown_ = *band;
                }
            }
            row_->addWidget(column, 0, Qt::AlignTop);
        }
        if (slot->kind.isPlugin()) {
            auto* note = new QLabel(QStringLiteral("Adjust this plug-in in its own editor."), this);
            note->setFont(systemFont(10));
            QPalette palette = note->palette();
            palette.setColor(QPalette::WindowText, muted());
            note->setPalette(palette);
            row_->addWidget(note, 0, Qt::AlignTop);
        }
    }

    Studio& studio_;
    QHBoxLayout* row_;
    QString key_;
    std::vector<QWidget*> controls_;
    DetachedParameter* bandFrequency_ = nullptr;
    int bandShown_ = 0;
};

} // namespace

const std::vector<EffectCategory>& BuiltInEffectsPanel::categories() {
    static const std::vector<EffectCategory> list = [] {
        std::vector<EffectCategory> all;
        for (EffectCategory category : EffectCategory::allCases())
            if (category != EffectCategory::plugins) all.push_back(category);
        return all;
    }();
    return list;
}

QString BuiltInEffectsPanel::columnTitle(EffectCategory category) {
    switch (category) {
    case EffectCategory::equalization:
        return QStringLiteral("EQ / FILTER");
    case EffectCategory::dynamics:
        return QStringLiteral("DYNAMICS");
    case EffectCategory::restoration:
        return QStringLiteral("RESTORE");
    case EffectCategory::modulation:
        return QStringLiteral("MODULATION");
    case EffectCategory::space:
        return QStringLiteral("SPACE");
    case EffectCategory::stereo:
        return QStringLiteral("STEREO");
    case EffectCategory::plugins:
        return QStringLiteral("PLUG-INS");
    }
    return {};
}

QString BuiltInEffectsPanel::label(EffectKind kind) {
    switch (kind) {
    case EffectKind::highpass:
        return QStringLiteral("High-pass");
    case EffectKind::lowpass:
        return QStringLiteral("Low-pass");
    case EffectKind::notch:
        return QStringLiteral("Notch");
    case EffectKind::multiband:
        return QStringLiteral("Multiband");
    case EffectKind::limiter:
        return QStringLiteral("Limiter");
    default:
        break;
    }
    const std::string_view name = kind.title();
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

bool BuiltInEffectsPanel::canAdd(const Studio& studio) {
    return studio.hasFile() && !studio.busy() && !studio.compare() && studio.rack().size() < rackSlotLimit;
}

std::optional<Uuid> BuiltInEffectsPanel::add(Studio& studio, EffectKind kind) {
    if (!canAdd(studio)) return std::nullopt;
    RackEffect effect(kind);
    std::vector<RackEffect> rack = studio.rack();
    rack.push_back(effect);
    // The assignment drops the rendered preview and brings the live chain up to date.
    studio.setRack(rack);
    studio.setRackName(QStringLiteral("Custom rack"));
    studio.setExpandedEffect(effect.id);
    studio.setInspectorTab(QStringLiteral("Effects"));
    return effect.id;
}

BuiltInEffectsPanel::BuiltInEffectsPanel(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(workbenchPanel(content, WorkbenchPalette::edit(), this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeading(QString::fromUtf8(heading), QStringLiteral("slider.horizontal.3"),
                                       WorkbenchPalette::edit(), content));

    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    columns_ = new QHBoxLayout(row);
    columns_->setContentsMargins(7, 7, 7, 7);
    columns_->setSpacing(5);
    for (EffectCategory category : categories())
        columns_->addWidget(categoryColumn(category), 0, Qt::AlignTop);
    // The selected slot's settings and presets, after a divider.
    auto* divider = new QWidget(row);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, lineColor());
    divider->setPalette(line);
    columns_->addWidget(divider);
    auto* selected = new SelectedEffectStrip(studio_, row);
    columns_->addWidget(selected, 0, Qt::AlignTop);
    columns_->addStretch(1);
    auto* area = new QScrollArea(content);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(row);
    holdControlsOnly(area);
    column->addWidget(area, 1);
    // A newly chosen effect's settings come into view; an add from these buttons keeps the view
    // where the user left it, so the add buttons never scroll away under the pointer, and so does
    // a chain that empties (applied or cleared): there are no settings to show.
    connect(&studio_, &Studio::expandedEffectChanged, area, [this, area, selected] {
        if (adding_ || !studio_.expandedEffect()) return;
        QTimer::singleShot(0, area, [area, selected] { area->ensureWidgetVisible(selected, 0, 0); });
    });

    connect(&studio_, &Studio::changed, this, &BuiltInEffectsPanel::refresh);
    refresh();
}

std::map<int, BuiltInEffectsPanel::SlotControls>& BuiltInEffectsPanel::slotControls() {
    static std::map<int, SlotControls> controls;
    return controls;
}

int BuiltInEffectsPanel::columnWidth() const {
    return compactTool(this) ? 155 : 145;
}

bool BuiltInEffectsPanel::event(QEvent* event) {
    // The host may set the compact flag after construction.
    if (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show)
        for (QWidget* column : columnWidgets_)
            column->setFixedWidth(columnWidth());
    return QWidget::event(event);
}

QWidget* BuiltInEffectsPanel::categoryColumn(EffectCategory category) {
    const QColor tint = WorkbenchPalette::category(category);
    auto* column = new QWidget;
    column->setAccessibleName(columnTitle(category));
    column->setFixedWidth(columnWidth());
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* title = new FittedLabel(columnTitle(category), systemFont(9, QFont::Bold), tint, column);
    stack->addWidget(title);
    stack->addSpacing(3);
    for (EffectKind kind : category.effects()) {
        auto* button = new EffectButton(label(kind), tint, column);
        connect(button, &QPushButton::clicked, this, [this, kind] {
            const QScopedValueRollback adding(adding_, true);
            add(studio_, kind);
        });
        stack->addWidget(button);
        buttons_.emplace_back(kind, button);
    }
    stack->addStretch(1);
    columnWidgets_.push_back(column);
    return column;
}

void BuiltInEffectsPanel::refresh() {
    const bool enabled = canAdd(studio_);
    // Every button's hover text holds the name: a bounded part of it.
    const QString document = studio_.hasFile() ? boundedText(studio_.active().name) : QString();
    for (const auto& [kind, button] : buttons_) {
        button->setEnabled(enabled);
        const std::string_view name = kind.title();
        const QString help = QStringLiteral("Add ") + QString::fromUtf8(name.data(), qsizetype(name.size())) +
                             QStringLiteral(" to ") + document;
        if (button->property("help").toString() != help) {
            button->setProperty("help", help);
            definition(button, help);
        }
    }
}

EffectsLibraryDock::PluginLibrary& EffectsLibraryDock::pluginLibrary() {
    static PluginLibrary maker;
    return maker;
}

int EffectsLibraryDock::builtInWidth(int width) {
    return std::max(int(std::lround(0.57 * width)), 540);
}

EffectsLibraryDock::EffectsLibraryDock(Studio& studio, int height, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Effects library"));
    builtIn_ = new BuiltInEffectsPanel(studio, this);
    if (pluginLibrary()) plugins_ = pluginLibrary()(studio);
    if (plugins_) plugins_->setParent(this);
    // The dock's content area keeps this view while the dock's height changes: it takes the
    // height it is given, never below 155, rather than the height the dock had when it was made.
    (void)height;
    setMinimumHeight(155);
}

QSize EffectsLibraryDock::sizeHint() const {
    const QSize builtIn = builtIn_->sizeHint();
    if (!plugins_) return builtIn;
    return {builtIn.width() + 7 + plugins_->sizeHint().width(), std::max(builtIn.height(), minimumHeight())};
}

void EffectsLibraryDock::resizeEvent(QResizeEvent* event) {
    // Placed by hand: the built-in panel keeps its 540 points in a narrow dock (its columns scroll
    // inside them) without raising the dock's own minimum width.
    if (!plugins_) {
        builtIn_->setGeometry(rect());
    } else {
        const int builtInSide = builtInWidth(width());
        builtIn_->setGeometry(0, 0, builtInSide, height());
        plugins_->setGeometry(builtInSide + 7, 0, std::max(0, width() - builtInSide - 7), height());
    }
    QWidget::resizeEvent(event);
}

} // namespace tq

#include "moc_BuiltInEffectsPanel.cpp"
