#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Error.h"

namespace kelvary {

// A version as Semantic Versioning 2.0.0 defines it. The parser is strict: no
// leading "v", no leading zeros in numeric parts, no empty identifiers.
struct SemanticVersion {
    std::uint64_t major {0};
    std::uint64_t minor {0};
    std::uint64_t patch {0};
    std::string pre_release;
    std::string build_metadata;

    [[nodiscard]] std::string to_string() const;
    bool operator==(SemanticVersion const&) const = default;
};

[[nodiscard]] ErrorOr<SemanticVersion> parse_semantic_version(std::string_view text);

} // namespace kelvary
