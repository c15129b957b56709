/*
 * Accepts a handed-over activity only when it is web browsing and its non-empty page address
 * parses as a URL.
 */
#include "UserActivity.h"

#include "bridge/Url.h"

namespace kelvary {

std::optional<std::string> handed_over_address(bool is_web_browsing, std::string_view page_address)
{
    if (!is_web_browsing || page_address.empty())
        return std::nullopt;
    if (Url::parse(page_address).is_error())
        return std::nullopt;
    return std::string(page_address);
}

} // namespace kelvary
