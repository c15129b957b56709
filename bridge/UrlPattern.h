#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/Url.h"
#include "description/Error.h"

namespace kelvary {

// One component of a URL pattern (protocol, hostname, pathname, ...), compiled
// from the URL Pattern syntax: literal text, "\" escapes, ":name" groups that
// match one segment, "*" that matches anything, "{...}" groups, and the
// modifiers "?", "*" and "+". Regular-expression groups "(...)" are refused:
// this engine cannot evaluate them, and a pattern it cannot evaluate must never
// match.
class PatternComponent {
public:
    // Segments end at the delimiter ("/" in paths, "." in host names); a "/"
    // before a group in a path is the group's prefix, so "/:id?" may drop both.
    struct Options {
        std::optional<char> delimiter;
        std::optional<char> prefix;
    };
    static Options default_options() { return {}; }
    static Options hostname_options() { return {'.', std::nullopt}; }
    static Options pathname_options() { return {'/', '/'}; }

    [[nodiscard]] static ErrorOr<PatternComponent> compile(std::string_view pattern, Options);

    // Whether the whole value matches. Runs in time proportional to the value's
    // length times the pattern's size, whatever the input.
    [[nodiscard]] bool matches(std::string_view value) const;

    struct Instruction {
        enum class Op { Byte, NotByte, AnyByte, Split, Jump, Match };
        Op op;
        char byte {0};
        std::size_t first {0};
        std::size_t second {0};
    };

private:
    std::vector<Instruction> m_program;
};

// A whole URL pattern: one component per URL part.
class UrlPattern {
public:
    // The parts of a pattern given one by one; a part left out matches
    // anything.
    struct Init {
        std::optional<std::string> protocol;
        std::optional<std::string> username;
        std::optional<std::string> password;
        std::optional<std::string> hostname;
        std::optional<std::string> port;
        std::optional<std::string> pathname;
        std::optional<std::string> search;
        std::optional<std::string> hash;
    };

    // A pattern written as one absolute URL, such as
    // "https://*.example.com/books/:id". A host without a port matches only the
    // default port; search and hash not written match anything.
    [[nodiscard]] static ErrorOr<UrlPattern> parse(std::string_view constructor_string);
    [[nodiscard]] static ErrorOr<UrlPattern> from_init(Init const&);

    [[nodiscard]] bool test(Url const&) const;
    // False for texts that are no absolute URL.
    [[nodiscard]] bool test(std::string_view url) const;

private:
    enum Component { Protocol, Username, Password, Hostname, Port, Pathname, Search, Hash, ComponentCount };

    std::vector<PatternComponent> m_components;
};

} // namespace kelvary
