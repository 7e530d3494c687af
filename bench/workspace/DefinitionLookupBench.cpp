// Glossary lookups as the hover definitions make them while views are built: a listed term (one
// hash lookup), a keyword fallback and a miss (at most twelve substring tests on the lower-cased
// term).
#include "main/workspace/DefinitionText.hpp"

#include <benchmark/benchmark.h>

namespace {

void listedTerm(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::DefinitionText::lookup("Integrated LUFS"));
}
BENCHMARK(listedTerm);

void keywordFallback(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::DefinitionText::lookup("Band 3 · release"));
}
BENCHMARK(keywordFallback);

void miss(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::DefinitionText::lookup("A label nobody explains"));
}
BENCHMARK(miss);

void everyListedTerm(benchmark::State& state) {
    const auto& rows = tq::DefinitionText::rows();
    for (auto _ : state)
        for (const auto& [term, text] : rows)
            benchmark::DoNotOptimize(tq::DefinitionText::lookup(term));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows.size()));
}
BENCHMARK(everyListedTerm);

} // namespace

BENCHMARK_MAIN();
