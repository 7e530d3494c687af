#include "main/effectsdock/dock/DockKindControls.hpp"

#include "main/effectpane/views/CompactEQ.hpp"
#include "main/effectpane/views/ParametricGraph.hpp"
#include "main/effectsdock/dock/DockParts.hpp"
#include "main/multiband/views/MultibandControls.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/rackwindows/CompactGraphs.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/rackwindows/views/EffectGraphicHeader.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include <QPushButton>
#include <QVBoxLayout>

namespace tq {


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
    if (effect.kind == EffectKind::parametric) {
        auto* group = new QWidget(parent);
        auto* column = new QVBoxLayout(group);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(new EffectGraphicHeader(studio, effect.id, false, group));
        auto* eq = new CompactEQ(studio, effect.id, group);
        // In the shortest panes the response graph goes before the band controls do; the
        // detached editor still shows it.
        compactgraphs::markGivingWay(eq->graph(), 72, true);
        column->addWidget(eq);
        return group;
    }
    if (hasDynamicsPanel(effect.kind)) return new DynamicsControls(studio, effect.id, false, parent);
    if (effect.kind == EffectKind::multiband) return new MultibandControls(studio, effect.id, false, parent);
    return new CharacterEffectControls(studio, effect.id, false, parent);
}

} // namespace tq
