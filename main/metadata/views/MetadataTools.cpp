#include "main/metadata/views/MetadataTools.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataDock.hpp"
#include "main/metadata/views/MetadataView.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

namespace tq {

void registerMetadataTabs() {
    DynamicWorkspaceDock::tabViews()[QStringLiteral("Metadata")] = [](Studio&, int) -> QWidget* {
        return new MetadataDock(ToolWindows::shared().metadata());
    };
}

void ToolWindows::metadataWindow() {
    const QString title = QString::fromLatin1(MetadataView::toolTitle);
    // Registered every time, so the studio's undo in a window or the dock acts on the model.
    setSettingsHistory(title, &metadata().settingsHistory());
    show(title, new MetadataView(metadata()), MetadataView::preferredWidth, MetadataView::preferredHeight);
}

} // namespace tq
