#include "description/AssetTable.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace {

// The app scheme decompresses the start page on every request, so looking it up
// is the cost each load of it pays; a missing key is the floor under that.
void lookup(benchmark::State& state, std::string_view key)
{
    auto table = kelvary::embedded_asset_table();
    for (auto _ : state) {
        auto page = table.lookup(key);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK_CAPTURE(lookup, start_page, std::string_view {"/index.html"});
BENCHMARK_CAPTURE(lookup, missing_key, std::string_view {"/missing.html"});

} // namespace

BENCHMARK_MAIN();
