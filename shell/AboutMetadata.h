#pragma once

#include <optional>
#include <string>
#include <vector>

#include "description/AppConfig.h"
#include "description/ProductInfo.h"

namespace kelvary {

// What the About item carries to the About panel. Every value is optional; the
// panel shows only some of them (name, versions, copyright, credits and icon).
struct AboutMetadata {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> short_version;
    std::optional<std::vector<std::string>> authors;
    std::optional<std::string> comments;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> website;
    std::optional<std::string> website_label;
    std::optional<std::string> credits;
    std::optional<RgbaImage> icon;

    // True when nothing at all is present, in which case the panel is opened
    // without options.
    [[nodiscard]] bool is_empty() const;
};

// Name and version from the product information; copyright and a one-author
// list from the packaging section, when it sets them. Nothing else.
[[nodiscard]] AboutMetadata make_about_metadata(ProductInfo const&, AppConfig const&);

} // namespace kelvary
