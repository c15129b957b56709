#include "description/AssetTable.h"

#include <benchmark/benchmark.h>

namespace {

// The app scheme decompresses the start page on every request, so this is the
// cost each load of it pays.
void lookup_start_page(benchmark::State& state)
{
    auto table = kelvary::embedded_asset_table();
    for (auto _ : state) {
        auto page = table.lookup("/index.html");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(lookup_start_page);

void lookup_missing_key(benchmark::State& state)
{
    auto table = kelvary::embedded_asset_table();
    for (auto _ : state) {
        auto page = table.lookup("/missing.html");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(lookup_missing_key);

} // namespace

BENCHMARK_MAIN();
