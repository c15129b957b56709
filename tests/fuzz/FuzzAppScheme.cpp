// Feeds arbitrary URLs to the app scheme, which must always end at the start
// page, and to the URL helpers that read page-supplied text.

#include <stdexcept>

#include "FuzzInput.h"
#include "bridge/AccessDecision.h"
#include "bridge/AppScheme.h"
#include "bridge/ContentType.h"
#include "bridge/SchemeTransport.h"
#include "description/AppConfig.h"

using namespace kelvary;

static AppDescription const& description()
{
    static AppDescription const built = [] {
        auto result = build_app_description(embedded_asset_table());
        if (result.is_error())
            throw std::runtime_error(result.error().message());
        return result.release_value();
    }();
    return built;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static AppScheme const scheme {description(), service_url};
    auto text = fuzzing::as_text(data, size);

    auto response = scheme.handle({std::string {text}, "GET", {}, {}});
    fuzzing::require(response.status == 200);
    fuzzing::require(find_header(response.headers, "Content-Security-Policy").has_value());

    auto origin = webview_origin_text(text);
    fuzzing::require(!origin.empty());
    (void)classify_call_origin(text);
    (void)command_from_bridge_url(text);
    (void)sniff_content_type({data, size});
    AppScheme other {description(), text};
    fuzzing::require(!other.origin().empty());
    return 0;
}
