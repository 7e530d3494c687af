#include "main/workspace/views/DefinitionsToggle.hpp"

#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

namespace tq {

DefinitionsToggle::DefinitionsToggle(QWidget* parent, HoverDefinitions* settings)
    : PanelCheckBox(QStringLiteral("Show definitions"), parent) {
    HoverDefinitions* model = settings ? settings : &HoverDefinitions::shared();
    setFont(systemFont(10));
    setChecked(model->enabled());
    connect(this, &QCheckBox::toggled, model, &HoverDefinitions::setEnabled);
    connect(model, &HoverDefinitions::enabledChanged, this, [this](bool enabled) {
        if (isChecked() != enabled) setChecked(enabled);
    });
    definition(this,
               QStringLiteral("Show or hide compact hover explanations across Lorvane Brindlewick. Hover a "
                              "label, value or control to learn what it means. Third-party plug-in "
                              "interfaces provide their own help."));
}

} // namespace tq

#include "moc_DefinitionsToggle.cpp"
