#include "main/app/views/WorkspaceMirror.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <algorithm>

namespace tq {

namespace {
const QStringList& waveModes() {
    static const QStringList modes{"Waveform", "Rectified", "Peak / RMS", "Hybrid", "Spectral"};
    return modes;
}
} // namespace

void applyWorkspaceView(const WorkspaceLayout& layout, Studio& studio, WorkspaceTools& tools) {
    if (layout.showSidebar && studio.sidebarVisible() != *layout.showSidebar)
        studio.setSidebarVisible(*layout.showSidebar);
    if (layout.focusWaveform && studio.focusEditor() != *layout.focusWaveform)
        studio.setFocusEditor(*layout.focusWaveform);
    if (layout.waveMode) {
        const QString mode = QString::fromStdString(*layout.waveMode);
        if (waveModes().contains(mode) && studio.mode() != mode) studio.setMode(mode);
    }
    const std::vector<std::string> visible = layout.visibleTabs();
    if (layout.toolTab && std::find(visible.begin(), visible.end(), *layout.toolTab) != visible.end()) {
        const QString tab = QString::fromStdString(*layout.toolTab);
        if (tools.tab() != tab) tools.setTab(tab);
    } else if (!visible.empty() &&
               std::find(visible.begin(), visible.end(), tools.tab().toStdString()) == visible.end()) {
        tools.setTab(QString::fromStdString(visible.front()));
    }
    if (layout.themeName) {
        const QString theme = QString::fromStdString(*layout.themeName);
        static const QStringList themes{"Slate", "Graphite", "Midnight"};
        if (themes.contains(theme) && tools.theme() != theme) tools.setTheme(theme);
    }
    if (layout.customKeys) {
        WorkspaceTools::Bindings bindings;
        for (const auto& [action, key] : *layout.customKeys)
            bindings[QString::fromStdString(action)] = QString::fromStdString(key);
        if (tools.bindings() != bindings) tools.setBindings(bindings);
    }
}

void mirrorWorkspace(Studio& studio, WorkspacePreferences& preferences, WorkspaceTools& tools) {
    if (studio.property("tq.workspaceMirror").toBool()) return;
    studio.setProperty("tq.workspaceMirror", true);
    auto* p = &preferences;
    auto* t = &tools;
    auto* s = &studio;
    QObject::connect(p, &WorkspacePreferences::valueChanged, s,
                     [s, p, t] { applyWorkspaceView(p->value(), *s, *t); });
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
    applyWorkspaceView(p->value(), *s, *t);
}

} // namespace tq
