#include "main/rackwindows/views/DetachedEffectCard.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/effectpane/views/DetachedEQControls.hpp"
#include "main/multiband/views/MultibandControls.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/rackwindows/views/EffectGraphicHeader.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// A plain symbol button (no frame): the symbol in its tint, faded when disabled, brighter while
// pressed. Its "symbol" property names what it shows.
class SymbolButton : public QAbstractButton {
  public:
    SymbolButton(const QString& symbol, const QColor& tint, int size, const QString& hover)
        : size_(size), tint_(tint) {
        setSymbol(symbol, tint);
        setFixedSize(size + 6, size + 6);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(hover);
        definition(this, hover);
    }
    void setSymbol(const QString& symbol, const QColor& tint) {
        setProperty("symbol", symbol);
        tint_ = tint;
        update();
    }
    void setHover(const QString& hover) {
        setAccessibleName(hover);
        definition(this, hover);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = tint_;
        if (!isEnabled()) tint = withOpacity(tint_, 0.35);
        if (isDown()) tint = tint.lighter(130);
        const QRectF box((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
        const QString name = property("symbol").toString();
        SymbolTable::paint(painter, box, name, tint);
    }

  private:
    int size_;
    QColor tint_;
};

// A studio button whose label stands at its leading edge, for a button stretched over the card.
class LeadingStudioButton : public QPushButton {
  public:
    explicit LeadingStudioButton(const QString& text) : QPushButton(text) {
        setFont(look_.font());
        setCursor(Qt::PointingHandCursor);
        const QMarginsF pad = look_.padding();
        setMinimumHeight(int(std::ceil(QFontMetricsF(font()).height() + pad.top() + pad.bottom())));
    }
    QSize sizeHint() const override { return look_.sizeFor(text()).toSize(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChipLook chip = look_.chip({isEnabled(), isDown()});
        painter.setOpacity(chip.opacity);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look_.cornerRadius(),
                             look_.cornerRadius());
        painter.fillPath(shape, chip.fill);
        painter.setPen(QPen(chip.stroke, chip.strokeWidth));
        painter.drawPath(shape);
        painter.setPen(chip.text);
        const QRectF inner = QRectF(rect()).marginsRemoved(look_.padding());
        painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(inner.width())));
    }

  private:
    StudioButton look_{false};
};

QLabel* label(const QString& text, const QFont& font, const QColor& colour) {
    auto* result = new QLabel(text);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

} // namespace

DetachedEffectCard::DetachedEffectCard(Studio& studio, const Uuid& id, int index, RackViewUpdates& updates,
                                       QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id), index_(index), updates_(updates) {
    setFont(systemFont(10));
    const RackEffect slot = effect();
    const QString name = displayName(slot);
    setAccessibleName(name);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(9);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    power_ = new SymbolButton(QStringLiteral("power.circle.fill"), accent(), 14,
                              QStringLiteral("Enable or bypass ") + name);
    connect(power_, &QAbstractButton::clicked, this, &DetachedEffectCard::togglePower);
    header->addWidget(power_);
    number_ = label(QString::asprintf("%02d", index + 1), monospacedDigitFont(10), muted());
    header->addWidget(number_);
    name_ = label(name, systemFont(10, QFont::DemiBold), textColor());
    name_->setTextFormat(Qt::PlainText);
    name_->setMinimumWidth(40);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(name_, 1);
    earlier_ =
        new SymbolButton(QStringLiteral("arrow.up"), textColor(), 12, QStringLiteral("Move effect earlier"));
    connect(earlier_, &QAbstractButton::clicked, this, [this] {
        if (studio_) studio_->moveEffect(id_, -1);
    });
    later_ =
        new SymbolButton(QStringLiteral("arrow.down"), textColor(), 12, QStringLiteral("Move effect later"));
    connect(later_, &QAbstractButton::clicked, this, [this] {
        if (studio_) studio_->moveEffect(id_, 1);
    });
    remove_ = new SymbolButton(QStringLiteral("xmark"), textColor(), 12, QStringLiteral("Remove ") + name);
    connect(remove_, &QAbstractButton::clicked, this, &DetachedEffectCard::removeSlot);
    header->addWidget(earlier_);
    header->addWidget(later_);
    header->addWidget(remove_);
    stack->addLayout(header);

    presets_ = new SingleEffectPresets(studio, id, EffectPresetLibrary::shared());
    stack->addWidget(presets_, 0, Qt::AlignLeft);

    controls_ = makeControls(slot);
    stack->addWidget(controls_);

    bypassed_ = label(QStringLiteral("BYPASSED"), systemFont(8), muted());
    stack->addWidget(bypassed_);

    connect(&updates, &RackViewUpdates::changed, this, &DetachedEffectCard::refresh);
    refresh();
}

QString DetachedEffectCard::displayName(const RackEffect& effect) {
    return RackPluginManager::displayName(effect);
}

RackEffect DetachedEffectCard::effect() const {
    if (const RackEffect* slot = studio_ ? studio_->rackSlot(id_) : nullptr) return *slot;
    return RackEffect(EffectKind::eq);
}

QWidget* DetachedEffectCard::makeControls(const RackEffect& slot) {
    Studio& studio = *studio_;
    const EffectKind kind = slot.kind;
    if (kind == EffectKind::parametric) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(9);
        column->addWidget(new EffectGraphicHeader(studio, id_, false));
        column->addWidget(new DetachedEQControls(studio, id_, updates_));
        return box;
    }
    if (hasDynamicsPanel(kind)) return new DynamicsControls(studio, id_, false);
    if (kind == EffectKind::multiband) return new MultibandControls(studio, id_, false);
    if (kind == EffectKind::vst3) {
        open_ = new QPushButton(QString::fromUtf8(vst3Caption));
        open_->setProperty("symbol", QStringLiteral("macwindow"));
        applyLook(open_, std::make_shared<StudioButton>(false));
        open_->setAccessibleName(open_->text());
        definition(open_, QString::fromUtf8(vst3Hover));
        connect(open_, &QPushButton::clicked, this, [this] {
            if (studio_) studio_->openLiveVST(effect());
        });
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(open_);
        row->addStretch(1);
        return box;
    }
    if (kind == EffectKind::audioUnit) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(label(QString::fromUtf8(pluginCaption), systemFont(10), muted()));
        open_ = new LeadingStudioButton(QStringLiteral("Open ") + displayName(slot));
        open_->setAccessibleName(open_->text());
        open_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(open_, &QPushButton::clicked, this, [this] {
            if (studio_) studio_->rackPlugins().open(effect(), *studio_);
        });
        column->addWidget(open_);
        return box;
    }
    return new CharacterEffectControls(studio, id_, false);
}

void DetachedEffectCard::refresh() {
    if (!studio_) return;
    const RackEffect slot = effect();
    auto* power = static_cast<SymbolButton*>(power_);
    power->setSymbol(slot.enabled ? QStringLiteral("power.circle.fill") : QStringLiteral("power.circle"),
                     slot.enabled ? accent() : muted());
    const QString name = displayName(slot);
    if (name_->text() != name) {
        name_->setText(name);
        power->setHover(QStringLiteral("Enable or bypass ") + name);
        static_cast<SymbolButton*>(remove_)->setHover(QStringLiteral("Remove ") + name);
    }
    earlier_->setEnabled(index_ != 0);
    later_->setEnabled(size_t(index_ + 1) != studio_->rack().size());
    bypassed_->setVisible(!slot.enabled);
    setEnabled(!studio_->busy() && !studio_->compare());
}

void DetachedEffectCard::togglePower() {
    if (!studio_) return;
    std::vector<RackEffect> rack = studio_->rack();
    auto found =
        std::find_if(rack.begin(), rack.end(), [this](const RackEffect& slot) { return slot.id == id_; });
    if (found == rack.end()) return;
    found->enabled = !found->enabled;
    // One assignment: the preview is dropped and the live rack follows.
    studio_->setRack(rack);
}

void DetachedEffectCard::removeSlot() {
    if (!studio_) return;
    std::vector<RackEffect> rack = studio_->rack();
    std::erase_if(rack, [this](const RackEffect& slot) { return slot.id == id_; });
    // Assigned even when nothing matched, as the card's other writes are.
    studio_->setRack(rack);
}

void DetachedEffectCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, withOpacity(canvasColor(), 0.65));
    painter.setPen(QPen(lineColor(), 1));
    painter.drawPath(shape);
}

} // namespace tq

#include "moc_DetachedEffectCard.cpp"
