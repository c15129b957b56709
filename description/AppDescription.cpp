#include "description/AppDescription.h"

#include <set>

namespace kelvary {

namespace {

bool is_label_character(unsigned char c)
{
    // Letters and digits outside ASCII are allowed too; their UTF-8 bytes are all
    // at or above 0x80, and the compiled-in labels are checked here only to
    // catch an obvious slip, not to classify every Unicode character.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '-'
        || c == '/' || c == ':' || c == '_';
}

bool is_host_character(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

// The service address must be an absolute https address with a host name. The
// start page writes it into a script, so it must also carry no quote, no
// backslash and no trailing slash.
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
        for (char c : window.label) {
            if (!is_label_character(static_cast<unsigned char>(c)))
                return Error {
                    "the window label \"" + window.label + "\" contains a character labels may not have"};
        }
        if (!labels.insert(window.label).second)
            return Error {"two windows are labelled \"" + window.label + "\""};
        if (auto const* external = std::get_if<ExternalUrl>(&window.url)) {
            if (auto checked = check_service_url(external->url); checked.is_error())
                return checked.error();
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
    if (auto checked = check_service_url(service_url); checked.is_error())
        return checked.error();
    if (auto checked = check_windows(config); checked.is_error())
        return checked.error();

    auto product = make_product_info(config);
    if (product.is_error())
        return product.error();

    auto authority = std::make_unique<AccessAuthority>(make_permission_table());
    auto pattern = config.app.security.pattern;

    // The global-API switch is off, so no page receives extra global scripts.
    std::optional<std::vector<std::string>> global_page_scripts;

    return AppDescription {
        std::move(config),
        product.release_value(),
        default_window_icon(),
        std::nullopt,
        std::move(assets),
        std::move(authority),
        std::move(pattern),
        std::move(global_page_scripts),
    };
}

} // namespace kelvary
