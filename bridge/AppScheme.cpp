/*
 * Serves embedded assets under the app scheme. handle reduces the URL to a request path, and
 * find_document tries fallbacks until some asset exists. A ".html" document is made valid UTF-8
 * and rewritten under the configured policy. The answer then gets the configured headers, the
 * allowed origin, a content type and any policy header, in that order. The request hook, if one is
 * set, edits the finished response last.
 */
#include "bridge/AppScheme.h"

#include <array>

#include "bridge/ContentSecurityPolicy.h"
#include "bridge/ContentType.h"
#include "bridge/TextDecoding.h"
#include "bridge/Url.h"
#include "description/ToolkitNames.h"
#include "description/Utf8.h"

namespace kelvary {

namespace {

struct FoundDocument {
    std::string key;
    std::vector<std::uint8_t> bytes;
};

// The request path, as the app scheme names it in answers and for the content
// type: decoded, without one trailing and one leading "/", "index.html" when
// empty.
std::string request_path_for(std::string_view path)
{
    // Only one trailing slash goes, and it goes before decoding: "/docs/" gives "docs", while "/"
    // and "" both give "index.html".
    if (path.ends_with('/'))
        path.remove_suffix(1);
    auto decoded = to_valid_utf8(percent_decode(path));
    if (decoded.empty())
        return "index.html";
    if (decoded.starts_with('/'))
        decoded.erase(0, 1);
    return decoded;
}

std::optional<FoundDocument> find_document(AssetTable const& assets, std::string const& request_path)
{
    // For "about" the keys tried are "about", "about.html", "about/index.html" and then
    // "index.html", so a missing path is served the start page.
    std::array<std::string, 4> candidates {
        request_path,
        request_path + ".html",
        request_path + "/index.html",
        "index.html",
    };
    for (auto const& candidate : candidates) {
        auto key = normalize_asset_key(candidate);
        if (auto bytes = assets.lookup(key))
            return FoundDocument {std::move(key), std::move(*bytes)};
    }
    return std::nullopt;
}

} // namespace

std::string_view app_scheme_path(std::string_view url)
{
    auto cut = url.find_first_of("?#");
    if (cut != std::string_view::npos)
        url = url.substr(0, cut);
    // A URL outside the base URL gives "", which request_path_for turns into "index.html".
    if (!url.starts_with(names::app_base_url))
        return {};
    return url.substr(names::app_base_url.size());
}

std::string webview_origin_text(std::string_view url)
{
    auto parsed = Url::parse(url);
    if (parsed.is_error())
        return "null";
    return parsed.value().origin_text();
}

AppScheme::AppScheme(AppDescription const& description, std::string_view initial_url)
    : m_description(description)
    , m_origin(webview_origin_text(initial_url))
{ }

SchemeResponse AppScheme::handle(SchemeRequest const& request) const
{
    auto request_path = request_path_for(app_scheme_path(request.url));
    auto found = find_document(m_description.assets, request_path);
    // Reached only when even "index.html" is missing.
    if (!found) {
        SchemeResponse failure;
        failure.status = 500;
        failure.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", m_origin}};
        failure.body = to_bytes("asset not found: " + request_path);
        return failure;
    }

    auto const& security = m_description.config.app.security;
    SchemeResponse response;
    std::optional<std::string> policy_header;
    // Only keys ending in ".html" are decoded and rewritten; any other asset's bytes are moved out
    // unchanged.
    if (found->key.ends_with(".html")) {
        std::string document = to_valid_utf8(
            std::string_view {reinterpret_cast<char const*>(found->bytes.data()), found->bytes.size()});
        if (security.csp) {
            auto result = apply_content_security_policy(std::move(document), *security.csp,
                security.dangerousDisableAssetCspModification, m_description.assets.page_hashes(found->key));
            document = std::move(result.document);
            policy_header = std::move(result.header);
        }
        response.body = to_bytes(document);
    } else {
        response.body = std::move(found->bytes);
    }

    // Configured headers come first and are not deduplicated against the ones appended after them.
    if (security.headers) {
        for (auto const& header : *security.headers)
            response.headers.push_back(header);
    }
    response.headers.emplace_back("Access-Control-Allow-Origin", m_origin);
    // Typed from the body and the request path, not from the key of the document found.
    response.headers.emplace_back(
        "Content-Type", std::string {content_type_for(response.body, request_path)});
    if (policy_header)
        response.headers.emplace_back("Content-Security-Policy", std::move(*policy_header));
    // The hook runs last, so it sees every header and can change any of them.
    if (m_hook)
        m_hook(request, response);
    return response;
}

} // namespace kelvary
