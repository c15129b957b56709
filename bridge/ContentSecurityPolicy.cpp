/*
 * Builds the Content-Security-Policy header for one HTML document. The configured policy becomes a
 * directive map that keeps first-appearance order. Nonce placeholders in the document are swapped
 * for fresh random nonces, and those nonces plus the document's hash sources are appended to
 * script-src and style-src. The map is then written back out as header text. When the
 * configuration turns a directive's modification off, its placeholders stay in the document and it
 * gets no added sources.
 */
#include "bridge/ContentSecurityPolicy.h"

#include <algorithm>

#include "bridge/RandomSource.h"
#include "description/AsciiText.h"
#include "description/ToolkitNames.h"

namespace kelvary {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator)
{
    // Every separator yields a piece, so "a;;b" gives "a", "" and "b", and an empty text gives one
    // empty piece.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool modification_allowed(DisabledCspModification const& disabled, std::string_view directive)
{
    // true turns off modification for every directive and false for none; a list turns it off only
    // for the directives it names.
    if (auto const* all = std::get_if<bool>(&disabled))
        return !*all;
    auto const& names = std::get<std::vector<std::string>>(disabled);
    return std::find(names.begin(), names.end(), directive) == names.end();
}

// Replaces each placeholder, left to right, with its own fresh nonce.
std::vector<std::string> replace_with_nonces(std::string& document, std::string_view placeholder)
{
    std::vector<std::string> nonces;
    std::string result;
    std::size_t start = 0;
    while (true) {
        // With placeholder P, "aPbP" becomes "a", a first nonce, "b", then a second nonce, and
        // both nonces are returned in that order.
        auto found = document.find(placeholder, start);
        if (found == std::string::npos)
            break;
        auto nonce = std::to_string(random_u64_or_die());
        result.append(document, start, found - start);
        result.append(nonce);
        nonces.push_back(std::move(nonce));
        start = found + placeholder.size();
    }
    // When no placeholder was found, the document is left untouched and the empty result is
    // discarded.
    if (!nonces.empty()) {
        result.append(document, start);
        document = std::move(result);
    }
    return nonces;
}

void add_sources(PolicyMap& map, std::string_view directive, std::vector<std::string> const& nonces,
    std::vector<std::string> const& hashes)
{
    if (nonces.empty() && hashes.empty())
        return;
    auto& sources = map.sources(directive);
    // 'self' is added once, and only when there is something to add: nonces 5 and 9 turn
    // "script-src https:" into "script-src https: 'self' 'nonce-5' 'nonce-9'".
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end())
        sources.emplace_back("'self'");
    for (auto const& nonce : nonces)
        sources.push_back("'nonce-" + nonce + "'");
    for (auto const& hash : hashes)
        sources.push_back(hash);
}

} // namespace

PolicyMap PolicyMap::parse(std::string_view policy)
{
    PolicyMap map;
    for (auto piece : split(policy, ';')) {
        auto tokens = split(trim_ascii_space(piece), ' ');
        // "default-src 'self'; img-src *" gives default-src with 'self' and img-src with *.
        auto& sources = map.sources(tokens.front());
        sources.assign(tokens.begin() + 1, tokens.end());
    }
    return map;
}

PolicyMap PolicyMap::from_config(CspPolicy const& policy)
{
    if (auto const* text = std::get_if<std::string>(&policy))
        return parse(*text);
    PolicyMap map;
    // A map-form policy is read out of a std::map in key order, so its directives are written
    // sorted by name.
    for (auto const& [name, sources] : std::get<std::map<std::string, std::vector<std::string>>>(policy))
        map.sources(name) = sources;
    return map;
}

std::vector<std::string>& PolicyMap::sources(std::string_view directive)
{
    // A linear search keeps first-appearance order; a new directive is appended at the end.
    for (auto& [name, sources] : m_directives) {
        if (name == directive)
            return sources;
    }
    return m_directives.emplace_back(std::string {directive}, std::vector<std::string> {}).second;
}

std::string PolicyMap::to_header_text() const
{
    std::string text;
    for (auto const& [name, sources] : m_directives) {
        if (!text.empty())
            text += "; ";
        text += name;
        text += ' ';
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (i > 0)
                text += ' ';
            text += sources[i];
        }
    }
    return text;
}

PolicyResult apply_content_security_policy(std::string document, CspPolicy const& policy,
    DisabledCspModification const& disabled, std::vector<CspSourceHash> const& hashes)
{
    auto map = PolicyMap::from_config(policy);
    std::vector<std::string> script_hashes;
    std::vector<std::string> style_hashes;
    // Every hash whose kind is not Script goes to style-src.
    for (auto const& hash : hashes)
        (hash.kind == CspHashKind::Script ? script_hashes : style_hashes).push_back(hash.source);

    if (modification_allowed(disabled, "script-src")) {
        auto nonces = replace_with_nonces(document, names::script_nonce_placeholder);
        add_sources(map, "script-src", nonces, script_hashes);
    }
    if (modification_allowed(disabled, "style-src")) {
        auto nonces = replace_with_nonces(document, names::style_nonce_placeholder);
        add_sources(map, "style-src", nonces, style_hashes);
    }
    return {std::move(document), map.to_header_text()};
}

} // namespace kelvary
