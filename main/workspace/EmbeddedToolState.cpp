#include "main/workspace/EmbeddedToolState.hpp"

#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <algorithm>

namespace tq {

EmbeddedToolState::EmbeddedToolState(WorkspaceTools* tools, WorkspacePreferences* preferences,
                                     QObject* parent)
    : QObject(parent), tools_(tools), preferences_(preferences) {}

EmbeddedToolState& EmbeddedToolState::shared() {
    static EmbeddedToolState* instance = new EmbeddedToolState();
    return *instance;
}

WorkspaceTools& EmbeddedToolState::tools() const {
    return tools_ ? *tools_ : WorkspaceTools::shared();
}

WorkspacePreferences& EmbeddedToolState::preferences() const {
    return preferences_ ? *preferences_ : WorkspacePreferences::shared();
}

const std::set<QString>& EmbeddedToolState::names() {
    static const std::set<QString> titles{"Export audio",
                                          "Channels & Ambisonics",
                                          "Precision editing",
                                          "Markers & Notes",
                                          "Restoration & Mastering",
                                          "Audio laboratory",
                                          "Wave analysis",
                                          "Compare Bench",
                                          "Tempo, pitch & timing",
                                          "Loop Builder",
                                          "Audio devices & recording",
                                          "Workspace customisation",
                                          "Appearance & shortcuts",
                                          "Normalise audio",
                                          "Metadata studio",
                                          "Metadata change preview",
                                          "Section settings",
                                          "FFT settings",
                                          "Output analysis",
                                          "Waveform colours",
                                          "Keyboard shortcuts",
                                          "File properties",
                                          "Built-in effects",
                                          "Browse computer"};
    return titles;
}

const EmbeddedToolState::Item* EmbeddedToolState::item(const QString& tab) const {
    auto found = items_.find(tab);
    return found == items_.end() ? nullptr : &found->second;
}

void EmbeddedToolState::present(const QString& title, Factory view, double width, double height) {
    const QString tab =
        title == QLatin1String("Channels & Ambisonics") ? QStringLiteral("Spatial") : tools().tab();
    const std::vector<std::string> visible = preferences().value().visibleTabs();
    if (std::find(visible.begin(), visible.end(), tab.toStdString()) == visible.end()) {
        preferences().update([&](WorkspaceLayout& layout) {
            if (!layout.hiddenTabs) return;
            std::erase(*layout.hiddenTabs, tab.toStdString());
        });
    }
    tools().setTab(tab);
    items_[tab] = Item{title, std::move(view), width, height, generation_ + 1};
    emit itemsChanged();
    preferences().update([](WorkspaceLayout& layout) { layout.libraries = true; });
    ++generation_;
    emit generationChanged(generation_);
}

void EmbeddedToolState::remove(const QString& tab) {
    if (items_.erase(tab)) emit itemsChanged();
}

void EmbeddedToolState::clear() {
    if (items_.empty()) return;
    items_.clear();
    emit itemsChanged();
}

} // namespace tq

#include "moc_EmbeddedToolState.cpp"
