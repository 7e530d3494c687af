// Studio's commands that show the analysis tools, and the dock tab they register. Each tool goes
// through ToolWindows, so a docked title opens in the dock and any other in its window.
#include "main/analysis/views/AnalysisTools.hpp"

#include "main/analysis/views/DetailedAnalysisView.hpp"
#include "main/analysis/views/FilePropertiesView.hpp"
#include "main/analysis/views/SpatialPanel.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

#include <QPointer>

#include <utility>

namespace tq {

void registerAnalysisTabs() {
    DynamicWorkspaceDock::tabViews()[QStringLiteral("Spatial")] = [](Studio& studio, int) -> QWidget* {
        return new SpatialPanel(studio);
    };
}

void Studio::showWaveAnalysis() {
    ToolWindows::shared().show(QString::fromUtf8(DetailedAnalysisView::toolTitle),
                               new DetailedAnalysisView(*this), 960, 820);
}

void Studio::showWaveAnalysisExpanded() {
    // The quick action's form: the full view, inside the dock.
    QPointer<QWidget> view = new DetailedAnalysisView(*this);
    setCompactTool(view, false);
    EmbeddedToolState::shared().present(
        QString::fromUtf8(DetailedAnalysisView::toolTitle),
        [view]() mutable -> QWidget* { return std::exchange(view, nullptr); }, 960, 820);
}

void Studio::showSpatialTools() {
    ToolWindows::shared().show(QString::fromUtf8(SpatialPanel::toolTitle), new SpatialPanel(*this), 780, 760);
}

void Studio::showFileProperties() {
    ToolWindows::shared().show(QString::fromUtf8(FilePropertiesView::toolTitle),
                               new FilePropertiesView(*this), 620, 410);
}

} // namespace tq
