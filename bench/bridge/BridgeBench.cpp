#include "bridge/AppScheme.h"
#include "bridge/Bridge.h"
#include "bridge/ContentSecurityPolicy.h"
#include "bridge/RandomSource.h"
#include "bridge/UrlPattern.h"
#include "description/ToolkitNames.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using namespace kelvary;

AppDescription make_description()
{
    auto description = build_app_description(embedded_asset_table());
    if (description.is_error())
        throw std::runtime_error(description.error().message());
    return description.release_value();
}

// Every load of the start page pays this: decompression, the policy map and
// the content type, with no cache in between.
void serve_start_page(benchmark::State& state)
{
    auto description = make_description();
    AppScheme scheme {description, service_url};
    SchemeRequest request {std::string {names::app_base_url} + "/", "GET", {}, {}};
    for (auto _ : state) {
        auto response = scheme.handle(request);
        benchmark::DoNotOptimize(response);
    }
}
BENCHMARK(serve_start_page);

// The least any server of the start page must do, to measure serve_start_page
// against: one brotli decode of the stored page, the configured policy split
// into its directives, the page's hash appended and the header text joined,
// and one nonce drawn from the system's random source.
void start_page_floor(benchmark::State& state)
{
    auto description = make_description();
    std::string_view const policy = content_security_policy;
    auto hashes = description.assets.page_hashes("/index.html");
    for (auto _ : state) {
        auto page = description.assets.lookup("/index.html");
        auto directives = PolicyMap::parse(policy);
        auto& script_sources = directives.sources("script-src");
        for (auto const& hash : hashes)
            script_sources.push_back(hash.source);
        auto header = directives.to_header_text();
        auto nonce = random_u64_or_die();
        benchmark::DoNotOptimize(page);
        benchmark::DoNotOptimize(header);
        benchmark::DoNotOptimize(nonce);
    }
}
BENCHMARK(start_page_floor);

// What every page call costs in this application: a raw bridge-scheme request
// parsed, its key checked, refused by the access decision and finished into a
// response.
void refuse_a_call(benchmark::State& state)
{
    AccessAuthority authority {make_permission_table()};
    Bridge bridge {authority, InvokeKey::from_text("abcdefghij0123456789")};
    WebViewContext context {"main", std::make_shared<LabelledWindow>("main")};
    SchemeRequest request {"ipc://localhost/plugin%3Awebview%7Cprint", "POST",
        {{"Content-Type", "application/json"},
            {std::string {names::invoke_key_header}, "abcdefghij0123456789"}, {"Origin", service_url},
            {std::string {names::callback_header}, "123456"}, {std::string {names::error_header}, "654321"}},
        to_bytes("{}")};
    for (auto _ : state) {
        SchemeResponse answer;
        bridge.handle_scheme_request(
            request, context, [&](SchemeResponse response) { answer = std::move(response); });
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(refuse_a_call);

// The matcher follows all alternatives at once, so a wildcard chain costs time
// in proportion to the path, not exponential in it.
void match_wildcard_chain(benchmark::State& state)
{
    auto pattern = UrlPattern::parse("https://x.com/*a*a*a*a*a*a*a*a*b");
    std::string url = "https://x.com/" + std::string(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        bool matched = pattern.value().test(url);
        benchmark::DoNotOptimize(matched);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(match_wildcard_chain)->Range(64, 8192)->Complexity(benchmark::oN);

} // namespace
BENCHMARK_MAIN();
