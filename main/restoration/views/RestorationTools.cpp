// Studio's commands that show the restoration and mastering panel and the audio laboratory.
#include "main/restoration/views/RestorationTools.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/restoration/FinishPresetLibrary.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "main/restoration/views/LaboratoryView.hpp"
#include "main/restoration/views/RepairMasterPanel.hpp"
#include "main/studio/Studio.hpp"

namespace tq {

void Studio::showRepairMaster() {
    auto* panel = new RepairMasterPanel(*this, repairSettings(), new RepairPreview, FinishPresetLibrary::shared());
    ToolWindows::shared().show(QString::fromUtf8(RepairMasterPanel::toolTitle), panel, RepairMasterPanel::toolWidth,
                               RepairMasterPanel::toolHeight);
}

void Studio::showLaboratory() {
    ToolWindows::shared().tools(new LaboratoryView(*this));
}

void showLaboratory(Studio& studio) {
    studio.showLaboratory();
}

} // namespace tq
