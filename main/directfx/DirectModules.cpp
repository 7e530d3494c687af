#include "main/directfx/DirectModules.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <array>
#include <cmath>

namespace tq {

namespace {

constexpr std::size_t builtInKindCount = EffectKind::count - 2;
constexpr std::size_t valueLimit = 101;

} // namespace

const std::vector<RackEffect>& directDefaultModules() {
    static const std::vector<RackEffect> modules = [] {
        std::vector<RackEffect> list;
        for (EffectCategory category : EffectCategory::allCases()) {
            if (category == EffectCategory::plugins) continue;
            for (EffectKind kind : category.effects()) {
                RackEffect module(kind);
                module.enabled = false;
                list.push_back(std::move(module));
            }
        }
        return list;
    }();
    return modules;
}

void validateDirectEffects(const std::vector<RackEffect>& modules) {
    const auto invalid = [] { return pluginError("Invalid direct module settings"); };
    if (modules.size() > builtInKindCount) throw invalid();
    std::array<bool, EffectKind::count> seen{};
    for (const RackEffect& module : modules) {
        if (module.kind.isPlugin() || seen[module.kind.tag()]) throw invalid();
        seen[module.kind.tag()] = true;
        if (module.vst3 || module.plugin) throw invalid();
        if (module.values.size() > valueLimit) throw invalid();
        for (const auto& entry : module.values)
            if (!std::isfinite(entry.second)) throw invalid();
    }
}

} // namespace tq
