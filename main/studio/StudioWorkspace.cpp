// Studio's workspace operations and the custom shortcut keys that run Studio's commands.
#include "main/studio/Studio.hpp"

#include "main/commands/QuickActionModel.hpp"
#include "main/workspace/ColourPreference.hpp"
#include "main/workspace/CustomisationProfile.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace tq {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Shows the dock area: the layout's dynamic section on, stored by the preferences.
void showDock() {
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.libraries = true; });
}

} // namespace

void Studio::applyWorkspaceView(const WorkspaceLayout& layout, WorkspaceTools& tools) {
    if (layout.showSidebar && *layout.showSidebar != sidebarVisible()) setSidebarVisible(*layout.showSidebar);
    if (layout.focusWaveform && *layout.focusWaveform != focusEditor()) setFocusEditor(*layout.focusWaveform);
    static const std::array<const char*, 5> modes{"Waveform", "Rectified", "Peak / RMS", "Hybrid",
                                                  "Spectral"};
    if (layout.waveMode && std::find(modes.begin(), modes.end(), *layout.waveMode) != modes.end()) {
        const QString wanted = QString::fromStdString(*layout.waveMode);
        if (wanted != mode()) setMode(wanted);
    }
    const std::vector<std::string> visible = layout.visibleTabs();
    if (layout.toolTab && contains(visible, *layout.toolTab) &&
        QString::fromStdString(*layout.toolTab) != tools.tab())
        tools.setTab(QString::fromStdString(*layout.toolTab));
    if (!contains(visible, tools.tab().toStdString())) tools.setTab(QString::fromStdString(visible.front()));
    if (layout.themeName && (*layout.themeName == "Slate" || *layout.themeName == "Graphite" ||
                             *layout.themeName == "Midnight")) {
        const QString theme = QString::fromStdString(*layout.themeName);
        if (theme != tools.theme()) tools.setTheme(theme);
    }
    if (layout.customKeys) {
        WorkspaceTools::Bindings keys;
        for (const auto& [action, letter] : *layout.customKeys)
            keys[QString::fromStdString(action)] = QString::fromStdString(letter);
        if (keys != tools.bindings()) {
            CustomisationProfile profile;
            profile.layout = layout;
            profile.theme = tools.theme().toStdString();
            profile.keys = *layout.customKeys;
            try {
                profile.validate();
                tools.setBindings(keys);
            } catch (const std::exception&) {
                // An invalid key map is skipped; the rest of the layout still applies.
            }
        }
    }
}

void Studio::showQuickActions() {
    quickActions_->setQuery(QString());
    quickActions_->setSelected(0);
    EmbeddedToolState::shared().remove(QStringLiteral("Commands"));
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) {
        if (layout.hiddenTabs) std::erase(*layout.hiddenTabs, std::string("Commands"));
    });
    WorkspaceTools::shared().setTab(QStringLiteral("Commands"));
    showDock();
    setFocusEditor(false);
}

bool WorkspaceTools::handle(const QKeyEvent* event, Studio& studio) {
    if (studio.busy()) return false;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // The key, not the text: under Ctrl the text is a control character.
    const int key = event->key();
    if (key < Qt::Key_A || key > Qt::Key_Z) return false;
    const QString letter(QChar(char16_t('a' + (key - Qt::Key_A))));
    for (const auto& [action, bound] : bindings_) {
        if (bound.isEmpty() || bound != letter) continue;
        if (!isAction(action)) return false;
        if (action == QLatin1String("Play / pause"))
            studio.togglePlay();
        else if (action == QLatin1String("Stop"))
            studio.stop();
        else if (action == QLatin1String("Open"))
            studio.open();
        else if (action == QLatin1String("Save session"))
            studio.saveProject();
        else if (action == QLatin1String("Export")) {
            if (!Studio::exportCommand) return false;
            Studio::exportCommand(studio, false);
        } else if (action == QLatin1String("Compare Bench"))
            studio.showComparisonBench();
        else if (action == QLatin1String("Undo"))
            studio.undo();
        else if (action == QLatin1String("Redo"))
            studio.redo();
        else if (action == QLatin1String("Fit waveform"))
            studio.setViewport(TimeRange{0, 1});
        else if (action == QLatin1String("Fade-in curve")) {
            if (studio.canEdit()) studio.prepareFadeCurve(true);
        } else if (action == QLatin1String("Fade-out curve")) {
            if (studio.canEdit()) studio.prepareFadeCurve(false);
        } else if (action == QLatin1String("Apply envelope")) {
            if (studio.canEdit()) studio.applyEnvelope();
        } else if (action == QLatin1String("Effects workspace")) {
            setTab(QStringLiteral("Effects"));
            showDock();
        } else if (action == QLatin1String("Spectrum workspace")) {
            setTab(QStringLiteral("Spectrum"));
            showDock();
        } else if (action == QLatin1String("Metadata workspace")) {
            setTab(QStringLiteral("Metadata"));
            showDock();
        } else if (action == QLatin1String("Focus waveform"))
            studio.setFocusEditor(!studio.focusEditor());
        return true;
    }
    return false;
}

} // namespace tq

namespace tq {

void Studio::installColours() {
    setWaveformColor(ColourPreference::read(QStringLiteral("waveform"), settings_.waveformColor));
    setSelectionColor(ColourPreference::read(QStringLiteral("selection"), settings_.selectionColor));
    setPlayheadColor(ColourPreference::read(QStringLiteral("playhead"), settings_.playheadColor));
    // Published first, then stored: every assignment from anywhere writes through.
    connect(this, &Studio::waveformColorChanged, this,
            [this] { ColourPreference::write(waveformColor(), QStringLiteral("waveform")); });
    connect(this, &Studio::selectionColorChanged, this,
            [this] { ColourPreference::write(selectionColor(), QStringLiteral("selection")); });
    connect(this, &Studio::playheadColorChanged, this,
            [this] { ColourPreference::write(playheadColor(), QStringLiteral("playhead")); });
}

} // namespace tq
