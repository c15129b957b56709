#include "description/AppDescription.h"

#include <set>

#include "description/Label.h"
#include "description/Try.h"

namespace kelvary {

namespace {

bool is_host_character(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

// The service address must be an absolute https address with a host name. The
// same address stands as a literal in the start page's script and in the
// page's own links, where nothing escapes it, so it must also carry no quote,
// no backslash and no trailing slash.
ErrorOr<void> check_service_url(std::string_view url)
{
    constexpr std::string_view prefix = "https://";
    auto fail = [&](std::string_view why) {
        return Error {"the web address \"" + std::string {url} + "\" " + std::string {why}};
    };
    if (!url.starts_with(prefix))
        return fail("is not an https address");
    auto rest = url.substr(prefix.size());
    auto host = rest.substr(0, rest.find_first_of(":/?#"));
    if (host.empty() || host.front() == '.' || host.back() == '.'
        || host.find("..") != std::string_view::npos)
        return fail("has no valid host name");
    for (char c : host) {
        if (!is_host_character(c))
            return fail("has no valid host name");
    }
    for (char c : rest) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '\'' || c == '"' || c == '\\' || c == '<' || c == '>')
            return fail("contains a character that must be escaped");
    }
    if (url.ends_with('/'))
        return fail("ends with a slash");
    return {};
}

ErrorOr<void> check_windows(AppConfig const& config)
{
    std::set<std::string_view> labels;
    for (auto const& window : config.app.windows) {
        if (window.label.empty())
            return Error {"a window has an empty label"};
        if (!is_valid_label(window.label))
            return Error {
                "the window label \"" + window.label + "\" contains a character labels may not have"};
        if (!labels.insert(window.label).second)
            return Error {"two windows are labelled \"" + window.label + "\""};
        if (auto const* external = std::get_if<ExternalUrl>(&window.url)) {
            TRY(check_service_url(external->url));
        }
    }
    return {};
}

} // namespace

ErrorOr<AppDescription> build_app_description(AssetTable assets)
{
    // The order matters only for which failure is reported first: configuration,
    // product information, then the permission data.
    auto config = make_app_config();
    TRY(check_service_url(service_url));
    TRY(check_windows(config));

    auto product = TRY(make_product_info(config));

    auto authority = std::make_unique<AccessAuthority>(make_permission_table());
    auto pattern = config.app.security.pattern;

    // The global-API switch is off, so no page receives extra global scripts.
    std::optional<std::vector<std::string>> global_page_scripts;

    return AppDescription {
        std::move(config),
        std::move(product),
        default_window_icon(),
        std::nullopt,
        std::move(assets),
        std::move(authority),
        std::move(pattern),
        std::move(global_page_scripts),
    };
}

} // namespace kelvary
