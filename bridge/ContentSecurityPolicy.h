#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "description/AppConfig.h"
#include "description/AssetTable.h"

namespace kelvary {

// Directive name to its sources, in the order the directives first appeared.
class PolicyMap {
public:
    // Splits a policy text at ";", trims each piece and splits it at every single
    // space: the first token names the directive, the others are its sources. A
    // directive given twice keeps the sources of its last occurrence.
    [[nodiscard]] static PolicyMap parse(std::string_view policy);
    [[nodiscard]] static PolicyMap from_config(CspPolicy const&);

    // The sources of a directive, created empty when absent.
    std::vector<std::string>& sources(std::string_view directive);

    // "name source source; name source": the header form, without a final ";".
    [[nodiscard]] std::string to_header_text() const;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> m_directives;
};

struct PolicyResult {
    std::string document;
    std::string header;
};

// Makes the policy for one HTML document: each nonce placeholder in the
// document becomes a fresh nonce, and the nonces and the document's hash
// sources are added to "script-src" and "style-src", unless the configuration
// turns modification off for that directive.
[[nodiscard]] PolicyResult apply_content_security_policy(std::string document, CspPolicy const& policy,
    DisabledCspModification const& disabled, std::vector<CspSourceHash> const& hashes);

} // namespace kelvary
