#include "main/workspace/WorkspaceLayout.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr std::array<double, 3> sidebarMinimum{90, 110, 70};

double clampField(double value, double fallback, double low, double high) {
    if (!std::isfinite(value)) return fallback;
    return std::min(std::max(value, low), high);
}

template <typename T> bool readRequired(const nlohmann::json& object, const char* name, T& field);

template <> bool readRequired(const nlohmann::json& object, const char* name, double& field) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_number()) return false;
    field = it->get<double>();
    return true;
}

template <> bool readRequired(const nlohmann::json& object, const char* name, bool& field) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_boolean()) return false;
    field = it->get<bool>();
    return true;
}

// Absent and null both leave the member unset; any other wrong type fails the whole layout.
template <typename T>
bool readOptional(const nlohmann::json& object, const char* name, std::optional<T>& field);

template <> bool readOptional(const nlohmann::json& object, const char* name, std::optional<bool>& field) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    field = it->get<bool>();
    return true;
}

template <>
bool readOptional(const nlohmann::json& object, const char* name, std::optional<std::string>& field) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    field = it->get<std::string>();
    return true;
}

template <>
bool readOptional(const nlohmann::json& object, const char* name,
                  std::optional<std::vector<std::string>>& field) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    std::vector<std::string> values;
    for (const auto& element : *it) {
        if (!element.is_string()) return false;
        values.push_back(element.get<std::string>());
    }
    field = std::move(values);
    return true;
}

template <>
bool readOptional(const nlohmann::json& object, const char* name, std::optional<std::vector<double>>& field) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    std::vector<double> values;
    for (const auto& element : *it) {
        if (!element.is_number()) return false;
        values.push_back(element.get<double>());
    }
    field = std::move(values);
    return true;
}

template <>
bool readOptional(const nlohmann::json& object, const char* name,
                  std::optional<std::map<std::string, std::string>>& field) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_object()) return false;
    std::map<std::string, std::string> values;
    for (auto member = it->begin(); member != it->end(); ++member) {
        if (!member.value().is_string()) return false;
        values[member.key()] = member.value().get<std::string>();
    }
    field = std::move(values);
    return true;
}

template <typename T>
void writeOptional(nlohmann::ordered_json& object, const char* name, const std::optional<T>& field) {
    if (field) object[name] = *field;
}

} // namespace

const std::array<std::string_view, 11>& WorkspaceLayout::toolTabs() {
    static const std::array<std::string_view, 11> tabs{"Direct",   "Effects", "Spectrum", "Metadata",
                                                       "Loudness", "Edit",    "Repair",   "Timing",
                                                       "Spatial",  "Files",   "Commands"};
    return tabs;
}

bool WorkspaceLayout::isToolTab(std::string_view name) {
    const auto& tabs = toolTabs();
    return std::find(tabs.begin(), tabs.end(), name) != tabs.end();
}

std::vector<std::string> WorkspaceLayout::orderedTabs() const {
    std::vector<std::string> combined;
    if (tabOrder)
        for (const auto& name : *tabOrder)
            combined.push_back(name == "Stereo" ? "Spectrum" : name);
    for (auto tab : toolTabs())
        combined.emplace_back(tab);
    std::vector<std::string> result;
    for (const auto& name : combined)
        if (isToolTab(name) && std::find(result.begin(), result.end(), name) == result.end())
            result.push_back(name);
    return result;
}

std::vector<std::string> WorkspaceLayout::visibleTabs() const {
    std::vector<std::string> result;
    for (const auto& name : orderedTabs())
        if (!hiddenTabs || std::find(hiddenTabs->begin(), hiddenTabs->end(), name) == hiddenTabs->end())
            result.push_back(name);
    if (result.empty()) result.emplace_back("Direct");
    return result;
}

void WorkspaceLayout::moveTab(const std::string& tab, const std::string& target) {
    std::vector<std::string> list = orderedTabs();
    auto from = std::find(list.begin(), list.end(), tab);
    auto to = std::find(list.begin(), list.end(), target);
    if (from == list.end() || to == list.end() || from == to) return;
    const auto i = from - list.begin(), j = to - list.begin();
    list.erase(list.begin() + i);
    list.insert(list.begin() + j, tab);
    tabOrder = std::move(list);
}

void WorkspaceLayout::validate() {
    if (sidebarHeights && sidebarHeights->size() == 3 &&
        std::all_of(sidebarHeights->begin(), sidebarHeights->end(),
                    [](double v) { return std::isfinite(v); })) {
        for (size_t i = 0; i < 3; ++i)
            (*sidebarHeights)[i] = std::min(std::max((*sidebarHeights)[i], sidebarMinimum[i]), 10000.0);
    } else {
        sidebarHeights.reset();
    }
    if (toolTab == "Stereo") {
        toolTab = "Spectrum";
        if (hiddenTabs) std::erase(*hiddenTabs, std::string("Spectrum"));
    }
    tabOrder = orderedTabs();
    if (hiddenTabs) std::erase_if(*hiddenTabs, [](const std::string& name) { return !isToolTab(name); });
    leftWidth = clampField(leftWidth, 190, 180, 340);
    rackWidth = clampField(rackWidth, 320, 290, 470);
    libraryHeight = clampField(libraryHeight, 280, 180, 460);
    spectrumHeight = clampField(spectrumHeight, 90, 70, 220);
    opacity = clampField(opacity, 0.86, 0.65, 1);
}

nlohmann::ordered_json WorkspaceLayout::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["leftWidth"] = leftWidth;
    object["rackWidth"] = rackWidth;
    object["libraryHeight"] = libraryHeight;
    object["spectrumHeight"] = spectrumHeight;
    object["libraries"] = libraries;
    object["labels"] = labels;
    object["opacity"] = opacity;
    writeOptional(object, "toolTab", toolTab);
    writeOptional(object, "tabOrder", tabOrder);
    writeOptional(object, "hiddenTabs", hiddenTabs);
    writeOptional(object, "showSidebar", showSidebar);
    writeOptional(object, "showRack", showRack);
    writeOptional(object, "showWaveTools", showWaveTools);
    writeOptional(object, "showOverview", showOverview);
    writeOptional(object, "sidebarHeights", sidebarHeights);
    writeOptional(object, "allDirectControls", allDirectControls);
    writeOptional(object, "horizontalControls", horizontalControls);
    writeOptional(object, "waveMode", waveMode);
    writeOptional(object, "focusWaveform", focusWaveform);
    writeOptional(object, "themeName", themeName);
    writeOptional(object, "customKeys", customKeys);
    return object;
}

std::optional<std::string> WorkspaceLayout::encode() const {
    const bool finite = std::isfinite(leftWidth) && std::isfinite(rackWidth) &&
                        std::isfinite(libraryHeight) && std::isfinite(spectrumHeight) &&
                        std::isfinite(opacity) &&
                        (!sidebarHeights || std::all_of(sidebarHeights->begin(), sidebarHeights->end(),
                                                        [](double v) { return std::isfinite(v); }));
    if (!finite) return std::nullopt;
    return toJson().dump();
}

std::optional<WorkspaceLayout> WorkspaceLayout::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    WorkspaceLayout layout;
    const bool ok = readRequired(object, "leftWidth", layout.leftWidth) &&
                    readRequired(object, "rackWidth", layout.rackWidth) &&
                    readRequired(object, "libraryHeight", layout.libraryHeight) &&
                    readRequired(object, "spectrumHeight", layout.spectrumHeight) &&
                    readRequired(object, "libraries", layout.libraries) &&
                    readRequired(object, "labels", layout.labels) &&
                    readRequired(object, "opacity", layout.opacity) &&
                    readOptional(object, "toolTab", layout.toolTab) &&
                    readOptional(object, "tabOrder", layout.tabOrder) &&
                    readOptional(object, "hiddenTabs", layout.hiddenTabs) &&
                    readOptional(object, "showSidebar", layout.showSidebar) &&
                    readOptional(object, "showRack", layout.showRack) &&
                    readOptional(object, "showWaveTools", layout.showWaveTools) &&
                    readOptional(object, "showOverview", layout.showOverview) &&
                    readOptional(object, "sidebarHeights", layout.sidebarHeights) &&
                    readOptional(object, "allDirectControls", layout.allDirectControls) &&
                    readOptional(object, "horizontalControls", layout.horizontalControls) &&
                    readOptional(object, "waveMode", layout.waveMode) &&
                    readOptional(object, "focusWaveform", layout.focusWaveform) &&
                    readOptional(object, "themeName", layout.themeName) &&
                    readOptional(object, "customKeys", layout.customKeys);
    if (!ok) return std::nullopt;
    return layout;
}

std::optional<WorkspaceLayout> WorkspaceLayout::decode(std::string_view text) {
    if (!jsonNestingWithin(text)) return std::nullopt;
    nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded()) return std::nullopt;
    return fromJson(object);
}

} // namespace tq
