#include "main/app/views/WorkspaceMirror.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

namespace tq {

void mirrorWorkspace(Studio& studio, WorkspacePreferences& preferences, WorkspaceTools& tools) {
    if (studio.property("tq.workspaceMirror").toBool()) return;
    studio.setProperty("tq.workspaceMirror", true);
    auto* p = &preferences;
    auto* t = &tools;
    auto* s = &studio;
    QObject::connect(p, &WorkspacePreferences::valueChanged, s,
                     [s, p, t] { s->applyWorkspaceView(p->value(), *t); });
    QObject::connect(s, &Studio::sidebarVisibleChanged, p, [s, p] {
        if (p->value().showSidebar != s->sidebarVisible())
            p->update([&](WorkspaceLayout& l) { l.showSidebar = s->sidebarVisible(); });
    });
    QObject::connect(s, &Studio::focusEditorChanged, p, [s, p] {
        if (p->value().focusWaveform != s->focusEditor())
            p->update([&](WorkspaceLayout& l) { l.focusWaveform = s->focusEditor(); });
    });
    QObject::connect(s, &Studio::modeChanged, p, [s, p] {
        if (p->value().waveMode != s->mode().toStdString())
            p->update([&](WorkspaceLayout& l) { l.waveMode = s->mode().toStdString(); });
    });
    QObject::connect(t, &WorkspaceTools::tabChanged, p, [p](const QString& tab) {
        if (p->value().toolTab != tab.toStdString())
            p->update([&](WorkspaceLayout& l) { l.toolTab = tab.toStdString(); });
    });
    QObject::connect(t, &WorkspaceTools::themeChanged, p, [p](const QString& theme) {
        if (p->value().themeName != theme.toStdString())
            p->update([&](WorkspaceLayout& l) { l.themeName = theme.toStdString(); });
    });
    QObject::connect(t, &WorkspaceTools::bindingsChanged, p, [p, t] {
        std::map<std::string, std::string> keys;
        for (const auto& [action, key] : t->bindings())
            keys[action.toStdString()] = key.toStdString();
        if (p->value().customKeys != keys) p->update([&](WorkspaceLayout& l) { l.customKeys = keys; });
    });
    // The live values set before the link existed go into the layout first, so the first apply
    // keeps them instead of reverting them.
    p->update([&](WorkspaceLayout& l) {
        l.toolTab = t->tab().toStdString();
        if (!t->theme().isEmpty()) l.themeName = t->theme().toStdString();
    });
    s->applyWorkspaceView(p->value(), *t);
}

} // namespace tq
