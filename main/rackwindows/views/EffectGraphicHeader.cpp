#include "main/rackwindows/views/EffectGraphicHeader.hpp"

#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/rackwindows/EffectEditorSizing.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/rackwindows/views/EffectEditorWindow.hpp"
#include "main/spectrum/views/AnalyserViewKit.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EffectSymbols.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tq {

EffectGraphicHeader::EffectGraphicHeader(Studio& studio, const Uuid& id, bool expanded, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id), expanded_(expanded) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    icon_ = new QLabel;
    icon_->setFixedSize(12, 12);
    title_ = new QLabel;
    title_->setFont(systemFont(10, QFont::DemiBold));
    QPalette look = title_->palette();
    look.setColor(QPalette::WindowText, textColor());
    title_->setPalette(look);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (expanded_) {
        if (effect()) {
            presets_ = new SingleEffectPresets(studio, id_, EffectPresetLibrary::shared());
            row->addWidget(presets_, 0, Qt::AlignVCenter);
        }
    } else {
        open_ = SpectrumViewKit::expanderButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                                QString::fromLatin1(openHover), QString::fromUtf8(openStyleHover));
        open_->setToolTip(QString::fromLatin1(openHover));
        connect(open_, &QPushButton::clicked, this, [this] {
            if (studio_) showEffectEditor(*studio_, id_);
        });
        row->addWidget(open_, 0, Qt::AlignVCenter);
    }
    connect(&studio.rackViewUpdates(), &RackViewUpdates::changed, this, &EffectGraphicHeader::refresh);
    connect(&studio, &QObject::destroyed, this, &EffectGraphicHeader::refresh, Qt::QueuedConnection);
    refresh();
}

QString EffectGraphicHeader::symbolFor(std::optional<EffectKind> kind) {
    if (!kind) return QStringLiteral("waveform");
    return effectKindSymbol(*kind);
}

QString EffectGraphicHeader::titleFor(const std::optional<RackEffect>& effect) {
    if (!effect) return QString::fromLatin1(removedTitle);
    return EffectEditorSizing::displayName(*effect).toUpper();
}

std::optional<RackEffect> EffectGraphicHeader::effect() const {
    const RackEffect* slot = studio_ ? studio_->rackSlot(id_) : nullptr;
    if (!slot) return std::nullopt;
    return *slot;
}

void EffectGraphicHeader::refresh() {
    const std::optional<RackEffect> slot = effect();
    const QString text = titleFor(slot);
    if (title_->text() != text) title_->setText(text);
    const QString symbol = symbolFor(slot ? std::optional<EffectKind>(slot->kind) : std::nullopt);
    if (symbol != symbol_) {
        symbol_ = symbol;
        icon_->setPixmap(SymbolTable::pixmap(symbol_, textColor(), 12, devicePixelRatioF()));
    }
    if (presets_) presets_->setVisible(bool(slot));
    if (open_) open_->setEnabled(bool(slot));
}

} // namespace tq

#include "moc_EffectGraphicHeader.cpp"
