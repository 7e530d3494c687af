#include "main/commands/views/CommandTabs.hpp"

#include "main/commands/views/CommandWorkspace.hpp"
#include "main/commands/views/AnalyserWorkspace.hpp"
#include "main/commands/views/WorkflowConsole.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

namespace tq {

void registerCommandTabs() {
    auto& views = DynamicWorkspaceDock::tabViews();
    views[QStringLiteral("Commands")] = [](Studio& studio, int) -> QWidget* {
        return new CommandWorkspace(studio, studio.quickActions(), &CommandWorkspaceState::shared());
    };
    views[QStringLiteral("Spectrum")] = [](Studio& studio, int height) -> QWidget* {
        return new SpectrumWorkspace(studio, studio.liveSpectrum(), height);
    };
    for (const char* section : {"Edit", "Repair", "Timing", "Files"}) {
        const QString name = QString::fromLatin1(section);
        views[name] = [name](Studio& studio, int) -> QWidget* { return new WorkflowConsole(studio, name); };
    }
}

} // namespace tq
