#include "main/effectsdock/dock/DockKindControls.hpp"

#include "main/effectpane/views/CompactEQ.hpp"
#include "main/effectsdock/dock/DockParts.hpp"
#include "main/multiband/views/MultibandControls.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include <QPushButton>
#include <QVBoxLayout>

namespace tq {

namespace {

// The slot's parameters, one bound control per row of its table.
QWidget* parameterColumn(Studio& studio, const RackEffect& effect, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const EffectParameter& parameter : effect.kind.parameters())
        layout->addWidget(new DetachedParameter(studio, effect.id, parameter, studio.rackViewUpdates(), column));
    return column;
}

} // namespace

bool dockShowsDynamics(EffectKind kind) {
    return kind == EffectKind::gate || kind == EffectKind::compressor || kind == EffectKind::limiter;
}

QWidget* makeKindControls(Studio& studio, const RackEffect& effect, QWidget* parent) {
    if (effect.kind.isPlugin()) {
        QPushButton* open = functionButton(QStringLiteral("Open plug-in editor"), WorkbenchPalette::plugins(), true, parent);
        definition(open, QStringLiteral("Open the hosted effect’s native editor in a separate window."));
        const RackEffect slot = effect;
        QObject::connect(open, &QPushButton::clicked, open, [&studio, slot] {
            if (slot.kind == EffectKind::vst3) studio.openLiveVST(slot);
            else studio.rackPlugins().open(slot, studio);
        });
        return open;
    }
    if (effect.kind == EffectKind::parametric) return new CompactEQ(studio, effect.id, parent);
    if (effect.kind == EffectKind::multiband) return new MultibandControls(studio, effect.id, false, parent);
    return parameterColumn(studio, effect, parent);
}

} // namespace tq
