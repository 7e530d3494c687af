#include "main/rackwindows/controls/SingleEffectPresets.hpp"

#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tq {

namespace {

QString fromStdSingleEffectPresets(const std::string& text) {
    return QString::fromStdString(text);
}

QString menuSheet() {
    return QStringLiteral("QMenu{background:%1;color:%2;border:1px solid %3;padding:4px 0}"
                          "QMenu::item{padding:3px 18px 3px 14px}"
                          "QMenu::item:selected{background:%4}"
                          "QMenu::item:disabled{color:%5}"
                          "QMenu::separator{height:1px;background:%3;margin:4px 8px}")
        .arg(panel().name(), textColor().name(), lineColor().name(),
             withOpacity(accent(), 0.35).name(QColor::HexArgb), muted().name());
}

// An item whose hover definition shows as its tool tip while definitions are switched on.
QAction* item(QMenu& menu, const QString& text, const QString& help, std::function<void()> run) {
    QAction* action = menu.addAction(text);
    if (!help.isEmpty()) action->setToolTip(help);
    QObject::connect(action, &QAction::triggered, &menu, [run = std::move(run)] { run(); });
    return action;
}

QMenu* submenu(QMenu& parent, const QString& title) {
    QMenu* menu = parent.addMenu(title);
    menu->setFont(parent.font());
    menu->setStyleSheet(menuSheet());
    menu->setToolTipsVisible(parent.toolTipsVisible());
    return menu;
}

} // namespace

SingleEffectPresets::PluginEditorOpener& SingleEffectPresets::pluginEditorOpener() {
    static PluginEditorOpener opener;
    return opener;
}

QString SingleEffectPresets::presetTitle(const RackEffect& effect) {
    const std::vector<double> current = effect.kind.presetSignature(effect.values);
    for (const EffectStartingPoint& point : effect.kind.startingPoints())
        if (effect.kind.presetSignature(point.values) == current) return fromStdSingleEffectPresets(point.name);
    return QString::fromLatin1(customTitle);
}

SingleEffectPresets::SingleEffectPresets(Studio& studio, const Uuid& id, EffectPresetLibrary& library,
                                         QWidget* parent)
    : QToolButton(parent), studio_(studio), id_(id), library_(library), menu_(new QMenu(this)) {
    setFont(systemFont(10));
    setPopupMode(QToolButton::InstantPopup);
    setFixedWidth(labelWidth);
    setCursor(Qt::PointingHandCursor);
    menu_->setFont(systemFont(10));
    menu_->setStyleSheet(menuSheet());
    setMenu(menu_);
    describeValueButton(this, QStringLiteral("Effect preset"));
    definition(this, QStringLiteral("Starting points for this effect only. Save or load its settings without "
                                    "replacing the rest of the rack."));
    connect(menu_, &QMenu::aboutToShow, this, [this] { populate(*menu_); });
    connect(&studio.rackViewUpdates(), &RackViewUpdates::changed, this, &SingleEffectPresets::refresh);
    connect(&library_, &EffectPresetLibrary::changed, this, &SingleEffectPresets::refresh);
    refresh();
}

std::optional<RackEffect> SingleEffectPresets::effect() const {
    if (const RackEffect* slot = studio_.rackSlot(id_)) return *slot;
    return std::nullopt;
}

QSize SingleEffectPresets::sizeHint() const {
    return {labelWidth, 22};
}

void SingleEffectPresets::refresh() {
    const std::optional<RackEffect> slot = effect();
    const QString title = slot ? presetTitle(*slot) : QString::fromLatin1(customTitle);
    if (text() != title) {
        setText(title);
        announceAccessibleValue(this);
        update();
    }
    setEnabled(!studio_.busy() && !studio_.compare());
}

void SingleEffectPresets::populate(QMenu& menu) {
    menu.clear();
    // The submenus of the last opening go too (clear() leaves them as children).
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        old->setParent(nullptr);
        old->deleteLater();
    }
    menu.setToolTipsVisible(HoverDefinitions::shared().enabled());
    const std::optional<RackEffect> found = effect();
    if (!found) return;
    const RackEffect slot = *found;
    Studio* studio = &studio_;
    const Uuid id = id_;

    item(menu, QStringLiteral("Save as my preset…"),
         QStringLiteral("Name and save these tool settings in your personal preset library."),
         [studio, id] { studio->savePersonalEffectPreset(id); });

    const std::vector<PersonalEffectPreset> mine = library_.matching(slot);
    if (!mine.empty()) {
        // A heading the menu style always shows (a section's text is not drawn by every style).
        menu.addSeparator();
        menu.addAction(QStringLiteral("My presets"))->setEnabled(false);
        for (const PersonalEffectPreset& preset : mine)
            item(menu, fromStdSingleEffectPresets(preset.name), {},
                 [studio, id, preset] { studio->usePersonalEffectPreset(id, preset); });
        QMenu* manage = submenu(menu, QStringLiteral("Manage my presets"));
        for (const PersonalEffectPreset& preset : mine) {
            QMenu* one = submenu(*manage, fromStdSingleEffectPresets(preset.name));
            item(*one, QStringLiteral("Rename…"), QStringLiteral("Change the name of this personal preset."),
                 [this, preset] { rename(preset); });
            item(*one, QStringLiteral("Remove from menu"),
                 QStringLiteral("Remove this saved preset from the personal preset library."),
                 [this, preset] { remove(preset); });
        }
    }

    menu.addSeparator();
    for (const EffectStartingPoint& point : slot.kind.startingPoints())
        item(menu, fromStdSingleEffectPresets(point.name), {},
             [studio, id, point] { studio->applyEffectStartingPoint(id, point); });
    if (slot.kind.isPlugin())
        item(menu, QStringLiteral("Factory presets in plug-in editor…"),
             QStringLiteral("Open the hosted plug-in’s interface to access its own factory presets."),
             [studio, slot] {
                 if (slot.kind == EffectKind::vst3) {
                     studio->openLiveVST(slot);
                 } else if (pluginEditorOpener()) {
                     pluginEditorOpener()(*studio, slot);
                 } else {
                     studio->setStatus(QStringLiteral("Could not open ") + fromStdSingleEffectPresets(effectDisplayName(slot)) +
                                       QStringLiteral(": this build has no LV2 plug-in editors."));
                 }
             });
    menu.addSeparator();
    item(menu, QStringLiteral("Save effect preset…"),
         QStringLiteral("Save this effect’s parameters to an effect preset file."),
         [studio, id] { studio->saveEffectPreset(id); });
    item(menu, QStringLiteral("Load effect preset…"),
         QStringLiteral("Load parameters from a saved preset for this effect."),
         [studio, id] { studio->loadEffectPreset(id); });
}

void SingleEffectPresets::rename(const PersonalEffectPreset& preset) {
    const std::optional<QString> name = studio_.presetName(fromStdSingleEffectPresets(preset.name));
    if (!name) return;
    PersonalEffectPreset renamed = preset;
    renamed.name = name->toStdString();
    try {
        library_.save(renamed);
    } catch (const std::exception& error) {
        studio_.setStatus(QString::fromStdString(error.what()));
    }
}

void SingleEffectPresets::remove(const PersonalEffectPreset& preset) {
    try {
        library_.remove(preset);
    } catch (const std::exception& error) {
        studio_.setStatus(QString::fromStdString(error.what()));
    }
}

void SingleEffectPresets::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double opacity = isEnabled() ? 1.0 : 0.45;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 5, 5);
    painter.fillPath(shape, withOpacity(QColor(255, 255, 255), isDown() ? 0.12 : 0.055));
    painter.setPen(QPen(withOpacity(lineColor(), 0.8 * opacity), 1));
    painter.drawPath(shape);
    const QRectF chevron(width() - 17, (height() - 9) / 2.0, 9, 9);
    SymbolTable::paint(painter, chevron, QStringLiteral("chevron.down"), withOpacity(muted(), opacity));
    painter.setFont(font());
    painter.setPen(withOpacity(textColor(), opacity));
    const QRectF textBox(8, 0, chevron.left() - 12, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

} // namespace tq

#include "moc_SingleEffectPresets.cpp"
