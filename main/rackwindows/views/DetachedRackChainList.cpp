#include "main/rackwindows/views/DetachedRackChainList.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelHeading.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tq {

namespace {

// One slot: power symbol, number, name; the expanded slot on a tinted ground. A click expands it.
class ChainRow : public QWidget {
  public:
    ChainRow(Studio& studio, const RackEffect& effect, int index, bool expanded)
        : studio_(&studio), id_(effect.id), enabled_(effect.enabled), expanded_(expanded), index_(index),
          name_(RackPluginManager::displayName(effect)) {
        setFixedHeight(DetachedRackChainList::rowHeight);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name_);
        definition(this, QStringLiteral("Show the full controls of ") + name_);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 5, 5);
        painter.fillPath(shape, expanded_ ? withOpacity(accent(), 0.16) : withOpacity(canvasColor(), 0.55));
        painter.setPen(QPen(expanded_ ? withOpacity(accent(), 0.7) : lineColor(), 1));
        painter.drawPath(shape);
        const QColor power = enabled_ ? accent() : muted();
        SymbolTable::paint(painter, QRectF(8, (height() - 14) / 2.0, 14, 14),
                           enabled_ ? QStringLiteral("power.circle.fill") : QStringLiteral("power.circle"),
                           power);
        painter.setFont(monospacedDigitFont(10));
        painter.setPen(muted());
        painter.drawText(QRectF(28, 0, 20, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::asprintf("%02d", index_ + 1));
        QFont nameFont = systemFont(11, QFont::DemiBold);
        painter.setFont(nameFont);
        painter.setPen(enabled_ ? textColor() : muted());
        const QRectF nameBox(52, 0, width() - 60, height());
        painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, int(nameBox.width())));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !studio_)
            return;
        studio_->setExpandedEffect(id_);
        studio_->setInspectorTab(QStringLiteral("Effects"));
    }

  private:
    QPointer<Studio> studio_;
    Uuid id_;
    bool enabled_;
    bool expanded_;
    int index_;
    QString name_;
};

} // namespace

DetachedRackChainList::DetachedRackChainList(Studio& studio, RackViewUpdates& updates, QWidget* parent)
    : QWidget(parent), studio_(&studio) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeading(QStringLiteral("Effects chain"), QStringLiteral("slider.horizontal.3"),
                                       WorkbenchPalette::plugins()));

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(12, 10, 12, 12);
    inner->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    count_ = new QLabel;
    count_->setFont(systemFont(10));
    QPalette mutedPalette = count_->palette();
    mutedPalette.setColor(QPalette::WindowText, muted());
    count_->setPalette(mutedPalette);
    top->addWidget(count_);
    top->addStretch(1);
    add_ = new QPushButton(QStringLiteral("Add effect"));
    add_->setProperty("symbol", QStringLiteral("plus"));
    applyLook(add_, std::make_shared<StudioButton>(false));
    add_->setAccessibleName(add_->text());
    definition(add_, QStringLiteral("Add a built-in effect to the end of this file's chain."));
    auto* menu = new QMenu(add_);
    for (EffectCategory category : BuiltInEffectsPanel::categories()) {
        QMenu* sub = menu->addMenu(BuiltInEffectsPanel::columnTitle(category));
        for (EffectKind kind : category.effects()) {
            if (kind.isPlugin()) continue;
            sub->addAction(BuiltInEffectsPanel::label(kind), this, [this, kind] {
                if (studio_) BuiltInEffectsPanel::add(*studio_, kind);
            });
        }
    }
    add_->setMenu(menu);
    top->addWidget(add_);
    inner->addLayout(top);

    list_ = new QVBoxLayout;
    list_->setSpacing(5);
    inner->addLayout(list_);
    empty_ =
        new QLabel(QStringLiteral("No effects in this file's chain. Add one to start shaping the sound."));
    empty_->setWordWrap(true);
    empty_->setFont(systemFont(11));
    empty_->setPalette(mutedPalette);
    inner->addWidget(empty_);
    inner->addStretch(1);
    column->addLayout(inner, 1);

    connect(&updates, &RackViewUpdates::changed, this, &DetachedRackChainList::refresh);
    connect(&studio, &Studio::expandedEffectChanged, this, &DetachedRackChainList::refresh);
    refresh();
}

void DetachedRackChainList::refresh() {
    if (!studio_) return;
    const std::vector<RackEffect>& rack = studio_->rack();
    const std::optional<Uuid>& expanded = studio_->expandedEffect();
    // What the rows show; the rows are made again only when it differs.
    QString state = expanded ? QString::fromStdString(expanded->text()) : QString();
    for (const RackEffect& effect : rack)
        state += QLatin1Char('|') + QString::fromStdString(effect.id.text()) +
                 (effect.enabled ? u'1' : u'0') + RackPluginManager::displayName(effect);
    const bool canAdd = BuiltInEffectsPanel::canAdd(*studio_);
    add_->setEnabled(canAdd);
    count_->setText(QString::number(rack.size()) + QStringLiteral(" / ") +
                    QString::number(BuiltInEffectsPanel::rackSlotLimit) + QStringLiteral(" effects"));
    if (state == shown_) return;
    shown_ = state;
    // A row may be handling the click that led here: it leaves the layout now and is deleted later.
    for (QWidget* row : rows_) {
        list_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    for (size_t i = 0; i < rack.size(); ++i) {
        auto* row = new ChainRow(*studio_, rack[i], int(i), expanded && rack[i].id == *expanded);
        list_->addWidget(row);
        rows_.push_back(row);
    }
    empty_->setVisible(rack.empty());
}

void DetachedRackChainList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

} // namespace tq

#include "moc_DetachedRackChainList.cpp"
