#include "description/AssetTable.h"
#include "description/Utf8.h"

namespace kelvary {

std::string normalize_asset_key(std::string_view path)
{
    std::string key;
    key.reserve(path.size() + 1);
    if (!path.starts_with('/'))
        key.push_back('/');

    // Ill-formed UTF-8 becomes replacement characters, the way browsers and
    // most UTF-8 decoders read such bytes.
    key += to_valid_utf8(path);
    return key;
}

} // namespace kelvary
