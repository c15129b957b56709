/*
 * Builds the product description from the configuration. Both the name and the version text must
 * be present, and the version must parse as a semantic version.
 */
#include "description/ProductInfo.h"

#include "description/Try.h"

namespace kelvary {

namespace {

constexpr std::string_view product_authors = "Kelvary Team";
constexpr std::string_view product_description = "A native desktop app for Kelvary";
constexpr std::string_view product_package_name = "kelvary";

} // namespace

ErrorOr<ProductInfo> make_product_info(AppConfig const& config)
{
    if (!config.identity.productName.has_value())
        return Error {"the configuration names no product"};
    if (!config.identity.version.has_value())
        return Error {"the configuration gives no version"};

    // A malformed version hands the parser's error, which quotes the text and the reason, straight
    // back to the caller.
    auto version = TRY(parse_semantic_version(*config.identity.version));

    return ProductInfo {
        *config.identity.productName,
        std::move(version),
        product_authors,
        product_description,
        product_package_name,
    };
}

} // namespace kelvary
