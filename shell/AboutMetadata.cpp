/*
 * Builds the About panel's values from the product information and the packaging section, and
 * tells whether any value is set at all.
 */
#include "AboutMetadata.h"

namespace kelvary {

bool AboutMetadata::is_empty() const
{
    return !name && !version && !short_version && !authors && !comments && !copyright && !license && !website
        && !website_label && !credits && !icon;
}

AboutMetadata make_about_metadata(ProductInfo const& product, AppConfig const& config)
{
    AboutMetadata metadata;
    metadata.name = product.name;
    metadata.version = product.version.to_string();
    metadata.copyright = config.bundle.copyright;
    // Without a publisher, authors stays unset rather than holding an empty list.
    if (config.bundle.publisher)
        metadata.authors = std::vector {*config.bundle.publisher};
    return metadata;
}

} // namespace kelvary
