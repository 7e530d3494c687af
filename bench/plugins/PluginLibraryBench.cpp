// One keystroke in the plug-in library's search over 5,000 catalogue entries and 200 LV2
// components: the panel's recompute (rows, groups, the visible sort) and the relayout of its two
// lists, against the bare filter, grouping and sort of the same items. Offscreen widgets.
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/plugins/views/PluginLibraryPanel.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QListView>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace tq;

std::vector<VSTCatalogEntry> catalogue() {
    static const char* producers[] = {"Alpha Audio", "Beta Labs", "Gamma", "Delta Sound", "Epsilon"};
    static const char* categories[] = {"Fx|EQ", "Fx|Dynamics", "Fx|Reverb", "Fx|Delay|Modulation", "Fx"};
    std::vector<VSTCatalogEntry> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back(VSTCatalogEntry{
            "/usr/lib/vst3/Bundle" + std::to_string(i / 4) + ".vst3",
            VST3Class{"Effect " + std::to_string((i * 7919) % 5000), "ABCDEF" + std::to_string(i),
                      std::string(producers[i % 5]), std::string(categories[i % 5])}});
    return entries;
}

std::vector<LV2PluginInfo> components() {
    std::vector<LV2PluginInfo> list;
    for (int i = 0; i < 200; ++i) {
        LV2PluginInfo info;
        info.uri = "urn:bench:" + std::to_string(i);
        info.name = "LV2 effect " + std::to_string(i);
        info.author = i % 2 ? "Maker One" : "Maker Two";
        list.push_back(info);
    }
    return list;
}

const char* searches[] = {"e", "ef", "eff", "effe", "effec", "effect 1", "effect", "re"};

void SearchKeystroke(benchmark::State& state) {
    Studio studio;
    studio.timer()->stop();
    studio.vstPlugins().catalogue = catalogue();
    studio.vstPlugins().scanned = true; // the panel's appearance starts no scan
    studio.rackPlugins().components = components();
    PluginLibraryPanel panel(studio, studio.vstPlugins(), studio.rackPlugins());
    panel.resize(420, 480);
    panel.show();
    std::size_t i = 0;
    for (auto _ : state) {
        panel.state().setSearch(QString::fromLatin1(searches[i++ % std::size(searches)]));
        panel.results()->doItemsLayout();
        panel.groupIndex()->doItemsLayout();
        benchmark::DoNotOptimize(panel.visible().size());
    }
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond);

void BareFilterGroupSort(benchmark::State& state) {
    // The rows made once, as the panel keeps them between changes of the managers.
    const auto all = allPluginItems(catalogue(), components());
    std::size_t i = 0;
    for (auto _ : state) {
        const auto items = matchingPluginItems(all, QString::fromLatin1(searches[i++ % std::size(searches)]),
                                               QStringLiteral("All"));
        const auto groups = PluginBrowserState::groups(items, QStringLiteral("Producer"));
        const auto visible = visiblePluginItems(items, QStringLiteral("All"), QStringLiteral("Producer"));
        benchmark::DoNotOptimize(groups.size() + visible.size());
    }
}
BENCHMARK(BareFilterGroupSort)->Unit(benchmark::kMillisecond);

} // namespace

