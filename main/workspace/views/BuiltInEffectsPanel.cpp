#include "main/workspace/views/BuiltInEffectsPanel.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelHeading.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyleOptionButton>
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
    const std::string_view name = kind.rawValue();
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
    column->addWidget(area, 1);

    connect(&studio_, &Studio::changed, this, &BuiltInEffectsPanel::refresh);
    refresh();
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
        connect(button, &QPushButton::clicked, this, [this, kind] { add(studio_, kind); });
        stack->addWidget(button);
        buttons_.emplace_back(kind, button);
    }
    stack->addStretch(1);
    columnWidgets_.push_back(column);
    return column;
}

void BuiltInEffectsPanel::refresh() {
    const bool enabled = canAdd(studio_);
    const QString document = studio_.hasFile() ? studio_.active().name : QString();
    for (const auto& [kind, button] : buttons_) {
        button->setEnabled(enabled);
        const std::string_view name = kind.rawValue();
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
    setMinimumHeight(std::max(height, 155));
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
