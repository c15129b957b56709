#include "bridge/AppScheme.h"
#include "bridge/Bridge.h"
#include "bridge/RandomSource.h"
#include "bridge/UrlPattern.h"
#include "description/ToolkitNames.h"

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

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
        std::map<std::string, std::vector<std::string>> directives;
        std::size_t start = 0;
        while (start <= policy.size()) {
            auto end = std::min(policy.find(';', start), policy.size());
            auto piece = policy.substr(start, end - start);
            while (!piece.empty() && piece.front() == ' ')
                piece.remove_prefix(1);
            while (!piece.empty() && piece.back() == ' ')
                piece.remove_suffix(1);
            if (!piece.empty()) {
                auto space = piece.find(' ');
                auto& sources = directives[std::string {piece.substr(0, space)}];
                sources.clear();
                while (space != std::string_view::npos) {
                    auto next = piece.find(' ', space + 1);
                    sources.emplace_back(piece.substr(space + 1, next - space - 1));
                    space = next;
                }
            }
            start = end + 1;
        }
        for (auto const& hash : hashes)
            directives["script-src"].push_back(hash.source);
        std::string header;
        for (auto const& [name, sources] : directives) {
            if (!header.empty())
                header += "; ";
            header += name;
            for (auto const& source : sources)
                header += " " + source;
        }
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
    WebviewContext context {"main", std::make_shared<LabelledWindow>("main")};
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
