#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bridge/SchemeTypes.h"
#include "description/AppDescription.h"

namespace kelvary {

// Serves the embedded documents to one web view under the app scheme. Every
// path ends, through the fallback rules, at some document or at a 500 answer;
// HTML documents get the configured content security policy with their nonces
// and hash sources.
class AppScheme {
public:
    // A hook that may edit each response before it goes out.
    using RequestHook = std::function<void(SchemeRequest const&, SchemeResponse&)>;

    // `initial_url` is the URL the web view is created with; its origin is sent
    // as "Access-Control-Allow-Origin" with every answer.
    AppScheme(AppDescription const&, std::string_view initial_url);

    void set_request_hook(RequestHook hook) { m_hook = std::move(hook); }

    [[nodiscard]] std::string const& origin() const { return m_origin; }

    // Answers any method the same way; only the URL is read.
    [[nodiscard]] SchemeResponse handle(SchemeRequest const&) const;

private:
    AppDescription const& m_description;
    std::string m_origin;
    RequestHook m_hook;
};

// The path part of an app-scheme URL: what follows the scheme and
// "://localhost", before any query or fragment. Other URLs give "".
[[nodiscard]] std::string_view app_scheme_path(std::string_view url);

// The origin text of a web view's URL: "null" for data URLs and URLs without a
// host (and for texts that are no URL at all).
[[nodiscard]] std::string webview_origin_text(std::string_view url);

} // namespace kelvary
