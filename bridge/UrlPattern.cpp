/*
 * Compiles URL patterns into one byte-level matcher per URL component and tests URLs against them.
 * A whole-URL pattern string is tokenized leniently. ConstructorStringParser cuts it into
 * component texts (an Init), and from_init compiles each text. PatternComponent::compile tokenizes
 * strictly, turns tokens into Parts with PatternParser, and has ProgramBuilder emit instructions
 * that matches runs over every alternative at once. test reads the components of a Url in the same
 * order the compiled components are stored, and a URL passes only when every component matches.
 */
#include "bridge/UrlPattern.h"

#include <algorithm>
#include <initializer_list>
#include <set>

#include "description/Try.h"

namespace kelvary {

namespace {

// '*' gets its own type because the parser decides from its position whether it is a wildcard or a
// modifier; '+' and '?' are only ever modifiers.
enum class TokenType { Open, Close, Name, Char, EscapedChar, OtherModifier, Asterisk, InvalidChar, End };

// index is the byte offset of the token's first byte in the input (for an escape, the backslash),
// and value views the input, so the input must outlive the tokens. The End token has index
// input.size() and an empty value.
struct Token {
    TokenType type;
    std::size_t index;
    std::string_view value;
};

// Strict is used for single component patterns and fails on bad input; Lenient is used for
// whole-URL strings, where it keeps going by recording InvalidChar tokens and reading a bare ':'
// as text.
enum class TokenizePolicy { Strict, Lenient };

// The number of bytes of the UTF-8 sequence that starts with this byte, so that
// a character outside ASCII stays one token.
std::size_t sequence_length(unsigned char lead)
{
    // Ranges are checked from the highest lead byte down; ASCII and stray continuation bytes
    // (0x80–0xBF) count as one byte. Example: 0xE2 gives 3.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

bool is_name_start(unsigned char c)
{
    // Every byte from 0x80 up counts as a name byte, so a UTF-8 name is read whole, byte by byte.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}

bool is_name_part(unsigned char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9');
}

ErrorOr<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    // In Strict mode this turns the problem into an error; in Lenient mode it records the bytes as
    // an InvalidChar token and returns success so the caller can move past them.
    auto invalid = [&](std::size_t at, std::size_t length, char const* message) -> ErrorOr<void> {
        if (policy == TokenizePolicy::Strict)
            return Error {message};
        tokens.push_back({TokenType::InvalidChar, at, input.substr(at, length)});
        return {};
    };
    while (i < input.size()) {
        auto c = static_cast<unsigned char>(input[i]);
        // Clamped so a truncated UTF-8 sequence at the end of the input cannot read past it; for
        // example, a lone trailing 0xE2 gives length 1.
        std::size_t length = std::min(sequence_length(c), input.size() - i);
        switch (c) {
        case '*':
            tokens.push_back({TokenType::Asterisk, i, input.substr(i, 1)});
            ++i;
            continue;
        case '+':
        case '?':
            tokens.push_back({TokenType::OtherModifier, i, input.substr(i, 1)});
            ++i;
            continue;
        case '{':
            tokens.push_back({TokenType::Open, i, input.substr(i, 1)});
            ++i;
            continue;
        case '}':
            tokens.push_back({TokenType::Close, i, input.substr(i, 1)});
            ++i;
            continue;
        case '(':
            // Rejected under both policies, since the matcher has no regular-expression engine to
            // hand a group to.
            return Error {"regular-expression groups cannot be evaluated"};
        case '\\': {
            if (i + 1 >= input.size()) {
                TRY(invalid(i, 1, "pattern ends with a lone backslash"));
                ++i;
                continue;
            }
            // The token keeps the escaped character without its backslash, and a UTF-8 sequence
            // stays whole. For example, "\*" yields EscapedChar "*", which the parser then treats
            // as literal text.
            auto escaped_length
                = std::min(sequence_length(static_cast<unsigned char>(input[i + 1])), input.size() - i - 1);
            tokens.push_back({TokenType::EscapedChar, i, input.substr(i + 1, escaped_length)});
            i += 1 + escaped_length;
            continue;
        }
        case ':': {
            std::size_t end = i + 1;
            // The name excludes the colon: ":id/" yields Name "id", and scanning resumes at the
            // '/'.
            if (end < input.size() && is_name_start(static_cast<unsigned char>(input[end]))) {
                while (end < input.size() && is_name_part(static_cast<unsigned char>(input[end])))
                    ++end;
                tokens.push_back({TokenType::Name, i, input.substr(i + 1, end - i - 1)});
                i = end;
                continue;
            }
            if (policy == TokenizePolicy::Strict)
                return Error {"a \":\" must start a group name"};
            // In a whole-URL pattern a ":" without a name is plain text, as in
            // "https:" or "host:8080".
            tokens.push_back({TokenType::Char, i, input.substr(i, 1)});
            ++i;
            continue;
        }
        default:
            tokens.push_back({TokenType::Char, i, input.substr(i, length)});
            i += length;
        }
    }
    // Parsers rely on this final token to stop; it is appended even for empty input.
    tokens.push_back({TokenType::End, input.size(), {}});
    return tokens;
}

// A compiled part of a component pattern, before it becomes a program.
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };
// Fixed is literal text, SegmentWildcard comes from a named group and matches one or more bytes
// other than the delimiter, and FullWildcard comes from '*' and matches any bytes, including none.
enum class PartType { Fixed, SegmentWildcard, FullWildcard };

// value is used only by Fixed parts; prefix and suffix are used only by wildcard parts.
struct Part {
    PartType type;
    std::string value;
    Modifier modifier {Modifier::None};
    std::string prefix;
    std::string suffix;
};

// Any modifier token other than "?" or "*" can only be "+", so it maps to OneOrMore; no token
// means None.
Modifier modifier_of(Token const* token)
{
    if (token == nullptr)
        return Modifier::None;
    if (token->value == "?")
        return Modifier::Optional;
    if (token->value == "*")
        return Modifier::ZeroOrMore;
    return Modifier::OneOrMore;
}

// Turns the token list of one component into Parts. It buffers consecutive literal text in
// m_pending_fixed and flushes it as a single Fixed part before each wildcard part, so the parts
// keep the order of the pattern.
class PatternParser {
public:
    PatternParser(std::vector<Token> tokens, PatternComponent::Options options)
        : m_tokens(std::move(tokens))
        , m_options(options)
    { }

    ErrorOr<std::vector<Part>> parse()
    {
        while (m_index < m_tokens.size()) {
            // A Char is taken first as a possible prefix; if no name or wildcard follows it, it
            // falls through to become literal text.
            auto const* char_token = try_consume(TokenType::Char);
            auto const* name_token = try_consume(TokenType::Name);
            // After a name, a '*' is not a second wildcard; it is left for try_consume_modifier,
            // so ":id*" becomes a SegmentWildcard with ZeroOrMore.
            auto const* wildcard_token = name_token ? nullptr : try_consume(TokenType::Asterisk);
            if (name_token || wildcard_token) {
                std::string prefix {char_token ? char_token->value : std::string_view {}};
                // The character is kept as a prefix only when it equals the configured prefix.
                // With prefix '/', "/:id" gets prefix "/", while "-:id" moves '-' into the literal
                // text. Without a prefix option, every such character becomes literal text.
                if (!prefix.empty() && (!m_options.prefix || prefix != std::string(1, *m_options.prefix))) {
                    m_pending_fixed += prefix;
                    prefix.clear();
                }
                flush_pending_fixed();
                auto const* modifier = try_consume_modifier();
                TRY(add_part(prefix, name_token, wildcard_token, "", modifier));
                continue;
            }
            auto const* fixed_token = char_token ? char_token : try_consume(TokenType::EscapedChar);
            if (fixed_token) {
                m_pending_fixed += fixed_token->value;
                continue;
            }
            if (try_consume(TokenType::Open)) {
                // Inside braces, text before the name or wildcard becomes the prefix and text
                // after it becomes the suffix; escaped characters count as text in both.
                auto prefix = consume_text();
                auto const* inner_name = try_consume(TokenType::Name);
                auto const* inner_wildcard = inner_name ? nullptr : try_consume(TokenType::Asterisk);
                auto suffix = consume_text();
                // A nested '{', a modifier, or a second name inside braces also ends up here,
                // since only text, one name or wildcard, and text are read before the Close.
                if (!try_consume(TokenType::Close))
                    return Error {"a \"{\" group is not closed"};
                auto const* modifier = try_consume_modifier();
                if (auto added = add_part(prefix, inner_name, inner_wildcard, suffix, modifier);
                    added.is_error())
                    return added.error();
                continue;
            }
            flush_pending_fixed();
            // Anything left that is not End fails here, for example a leading "?" with nothing to
            // modify or a stray "}".
            if (!try_consume(TokenType::End))
                return Error {"unexpected character in pattern"};
        }
        return std::move(m_parts);
    }

private:
    // Returns a pointer into m_tokens; it stays valid because the vector is never changed after
    // construction.
    Token const* try_consume(TokenType type)
    {
        if (m_index >= m_tokens.size() || m_tokens[m_index].type != type)
            return nullptr;
        return &m_tokens[m_index++];
    }

    Token const* try_consume_modifier()
    {
        if (auto const* token = try_consume(TokenType::OtherModifier))
            return token;
        return try_consume(TokenType::Asterisk);
    }

    std::string consume_text()
    {
        std::string text;
        while (true) {
            auto const* token = try_consume(TokenType::Char);
            if (!token)
                token = try_consume(TokenType::EscapedChar);
            if (!token)
                return text;
            text += token->value;
        }
    }

    void flush_pending_fixed()
    {
        if (m_pending_fixed.empty())
            return;
        m_parts.push_back({PartType::Fixed, std::move(m_pending_fixed), Modifier::None, {}, {}});
        m_pending_fixed.clear();
    }

    ErrorOr<void> add_part(std::string const& prefix, Token const* name, Token const* wildcard,
        std::string const& suffix, Token const* modifier_token)
    {
        auto modifier = modifier_of(modifier_token);
        // A group with no name, no wildcard and no modifier is plain text: "{abc}" compiles the
        // same as "abc".
        if (!name && !wildcard && modifier == Modifier::None) {
            m_pending_fixed += prefix;
            m_pending_fixed += suffix;
            return {};
        }
        flush_pending_fixed();
        // A group without a name but with a modifier becomes a Fixed part carrying that modifier,
        // so "{abc}?" matches "abc" or nothing.
        if (!name && !wildcard) {
            if (!suffix.empty())
                return Error {"a group without a name cannot have a suffix"};
            if (!prefix.empty())
                m_parts.push_back({PartType::Fixed, prefix, modifier, {}, {}});
            return {};
        }
        // Unnamed wildcards are numbered 0, 1, 2, … in order of appearance. Names cannot start
        // with a digit, so numbered names never clash with written ones, while a written name used
        // twice, as in ":a/:a", fails.
        std::string part_name;
        if (name)
            part_name = name->value;
        else
            part_name = std::to_string(m_next_numeric_name++);
        if (!m_names.insert(part_name).second)
            return Error {"duplicate group name in pattern"};
        m_parts.push_back(
            {wildcard ? PartType::FullWildcard : PartType::SegmentWildcard, {}, modifier, prefix, suffix});
        return {};
    }

    std::vector<Token> m_tokens;
    PatternComponent::Options m_options;
    std::size_t m_index {0};
    std::string m_pending_fixed;
    std::vector<Part> m_parts;
    std::set<std::string> m_names;
    unsigned m_next_numeric_name {0};
};

using Instruction = PatternComponent::Instruction;
using Op = Instruction::Op;

// Emits a program for a backtracking-free matcher (a Pike VM): the parts
// become the same language the URL Pattern standard's regular expression
// describes, anchored at both ends.
class ProgramBuilder {
public:
    // Without a delimiter, a segment wildcard matches one or more of any byte.
    explicit ProgramBuilder(std::optional<char> delimiter)
        : m_delimiter(delimiter)
    { }

    void literal(std::string_view text)
    {
        for (char c : text)
            m_program.push_back({Op::Byte, c});
    }

    void value(Part const& part)
    {
        // Layout when starting at index 0: 0 Split(1, 3), 1 AnyByte, 2 Jump 0, and 3 is the exit
        // that gets patched into the Split.
        if (part.type == PartType::FullWildcard) {
            // Zero or more of any byte.
            auto loop = m_program.size();
            m_program.push_back({Op::Split, 0, loop + 1, 0});
            m_program.push_back({Op::AnyByte});
            m_program.push_back({Op::Jump, 0, loop});
            m_program[loop].second = m_program.size();
            return;
        }
        // One or more bytes other than the delimiter.
        auto start = m_program.size();
        // A byte test followed by a Split back to it requires at least one byte. Starting at index
        // 5: 5 NotByte '/', 6 Split(5, 7).
        if (m_delimiter)
            m_program.push_back({Op::NotByte, *m_delimiter});
        else
            m_program.push_back({Op::AnyByte});
        // The third argument is computed before push_back, when the size is start + 1, so it
        // points just past this Split.
        m_program.push_back({Op::Split, 0, start, m_program.size() + 1});
    }

    // The Split's exit is patched after the body is emitted so that it skips exactly the body.
    template <typename Emit> void optional(Emit emit)
    {
        auto split = m_program.size();
        m_program.push_back({Op::Split, 0, split + 1, 0});
        emit();
        m_program[split].second = m_program.size();
    }

    // The body jumps back to the Split, which either runs it again or leaves through the patched
    // exit.
    template <typename Emit> void zero_or_more(Emit emit)
    {
        auto split = m_program.size();
        m_program.push_back({Op::Split, 0, split + 1, 0});
        emit();
        m_program.push_back({Op::Jump, 0, split});
        m_program[split].second = m_program.size();
    }

    // The body runs once, and then the Split may jump back to its first instruction.
    template <typename Emit> void one_or_more(Emit emit)
    {
        auto start = m_program.size();
        emit();
        m_program.push_back({Op::Split, 0, start, m_program.size() + 1});
    }

    template <typename Emit> void with_modifier(Modifier modifier, Emit emit)
    {
        switch (modifier) {
        case Modifier::None:
            emit();
            break;
        case Modifier::Optional:
            optional(emit);
            break;
        case Modifier::ZeroOrMore:
            zero_or_more(emit);
            break;
        case Modifier::OneOrMore:
            one_or_more(emit);
            break;
        }
    }

    void part(Part const& part)
    {
        if (part.type == PartType::Fixed) {
            with_modifier(part.modifier, [&] { literal(part.value); });
            return;
        }
        if (part.prefix.empty() && part.suffix.empty()) {
            with_modifier(part.modifier, [&] { value(part); });
            return;
        }
        // The whole of prefix, value and suffix is optional together: "{/:id}?" matches "" or
        // "/x", but not "/" alone.
        if (part.modifier == Modifier::None || part.modifier == Modifier::Optional) {
            with_modifier(part.modifier, [&] {
                literal(part.prefix);
                value(part);
                literal(part.suffix);
            });
            return;
        }
        // A repeated group with a prefix or suffix: prefix, value, then any
        // number of (suffix, prefix, value), then suffix.
        auto repeated = [&] {
            literal(part.prefix);
            value(part);
            zero_or_more([&] {
                literal(part.suffix);
                literal(part.prefix);
                value(part);
            });
            literal(part.suffix);
        };
        // Example: with prefix "/", "/:seg+" matches "/a/b" as prefix "/", value "a", then (suffix
        // "", prefix "/", value "b"). ZeroOrMore wraps this in optional, so "/:seg*" also matches
        // "".
        if (part.modifier == Modifier::ZeroOrMore)
            optional(repeated);
        else
            repeated();
    }

    // matches accepts only at Match after the whole input has been consumed, so the program is
    // anchored at both ends. An empty pattern becomes just Match and matches only "".
    std::vector<Instruction> finish()
    {
        m_program.push_back({Op::Match});
        return std::move(m_program);
    }

private:
    std::optional<char> m_delimiter;
    std::vector<Instruction> m_program;
};

} // namespace

// Only the component text is compiled here; nothing in it is split into URL components.
ErrorOr<PatternComponent> PatternComponent::compile(std::string_view pattern, Options options)
{
    auto tokens = TRY(tokenize(pattern, TokenizePolicy::Strict));
    auto parts = TRY(PatternParser {std::move(tokens), options}.parse());
    ProgramBuilder builder {options.delimiter};
    for (auto const& part : parts)
        builder.part(part);
    PatternComponent component;
    component.m_program = builder.finish();
    return component;
}

bool PatternComponent::matches(std::string_view value) const
{
    // Follows every alternative at once: the threads at each input position are
    // a set of program counters, so no input can make it backtrack.
    std::vector<std::size_t> current;
    std::vector<std::size_t> next;
    // seen[pc] holds the last generation (input position) at which pc was added; SIZE_MAX never
    // equals a generation, so every pc starts unseen.
    std::vector<std::size_t> seen(m_program.size(), SIZE_MAX);
    std::vector<std::size_t> stack;
    // Follows Jump and Split right away, so the lists hold only instructions that consume a byte
    // or Match. The seen check stops cycles through empty loops and keeps each pc at most once per
    // position, bounding the work at input length times program size.
    auto add = [&](std::vector<std::size_t>& list, std::size_t pc, std::size_t generation) {
        stack.push_back(pc);
        while (!stack.empty()) {
            auto at = stack.back();
            stack.pop_back();
            if (seen[at] == generation)
                continue;
            seen[at] = generation;
            auto const& instruction = m_program[at];
            if (instruction.op == Op::Jump) {
                stack.push_back(instruction.first);
            } else if (instruction.op == Op::Split) {
                stack.push_back(instruction.second);
                stack.push_back(instruction.first);
            } else {
                list.push_back(at);
            }
        }
    };
    // The start uses generation 0, and each later step uses position + 1, so generations never
    // repeat.
    add(current, 0, 0);
    for (std::size_t position = 0; position < value.size(); ++position) {
        char c = value[position];
        next.clear();
        for (auto pc : current) {
            auto const& instruction = m_program[pc];
            bool step = (instruction.op == Op::Byte && instruction.byte == c)
                || (instruction.op == Op::NotByte && instruction.byte != c) || instruction.op == Op::AnyByte;
            if (step)
                add(next, pc + 1, position + 1);
        }
        std::swap(current, next);
        // Once no thread survives, no later byte can bring one back.
        if (current.empty())
            return false;
    }
    // For an empty value, this checks the threads reached from instruction 0 without reading any
    // byte.
    for (auto pc : current) {
        if (m_program[pc].op == Op::Match)
            return true;
    }
    return false;
}

namespace {

// The order matters: end_component_at_delimiter compares states with <= to know which components
// may still follow.
enum class ParserState {
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done
};

// Whether a compiled protocol pattern matches any special scheme; the path of
// such a pattern is read in "/"-separated segments.
bool matches_special_scheme(PatternComponent const& protocol)
{
    // Tests each special scheme against the compiled protocol pattern, so "http{s}?" and "*" both
    // count as special.
    return std::ranges::any_of(
        special_schemes, [&](std::string_view scheme) { return protocol.matches(scheme); });
}

// Splits a whole-URL pattern into its component patterns by walking its
// tokens, as the URL Pattern standard's constructor-string parser does.
class ConstructorStringParser {
public:
    ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
        : m_input(input)
        , m_tokens(std::move(tokens))
    { }

    // Each state change sets m_increment to 0, so the token at the new index is examined on the
    // next pass instead of being skipped.
    ErrorOr<UrlPattern::Init> parse()
    {
        while (m_index < m_tokens.size()) {
            m_increment = 1;
            if (m_tokens[m_index].type == TokenType::End) {
                if (m_state == ParserState::Init)
                    return Error {"a pattern without a protocol needs a base URL"};
                if (m_state == ParserState::Authority) {
                    rewind_and_set_state(ParserState::Hostname);
                    m_index += m_increment;
                    continue;
                }
                change_state(ParserState::Done, 0);
                break;
            }
            // Tokens inside a "{…}" group never end a component. The group still lands in the
            // component text, because component_text slices the raw input by offsets.
            if (m_group_depth > 0) {
                if (m_tokens[m_index].type == TokenType::Close)
                    --m_group_depth;
                m_index += m_increment;
                continue;
            }
            if (m_tokens[m_index].type == TokenType::Open) {
                ++m_group_depth;
                m_index += m_increment;
                continue;
            }
            TRY(step());
            m_index += m_increment;
        }
        if (m_result.hostname && !m_result.port)
            m_result.port = "";
        return m_result;
    }

private:
    ErrorOr<void> step()
    {
        switch (m_state) {
        case ParserState::Init:
            // The first ':' outside a group marks the end of the protocol; rewinding rereads from
            // the start in Protocol state so the text is captured.
            if (is_char(m_index, ":"))
                rewind_and_set_state(ParserState::Protocol);
            break;
        case ParserState::Protocol:
            if (is_char(m_index, ":")) {
                auto protocol
                    = TRY(PatternComponent::compile(component_text(), PatternComponent::default_options()));
                bool special = matches_special_scheme(protocol);
                auto next_state = ParserState::Pathname;
                std::size_t skip = 1;
                if (is_char(m_index + 1, "/") && is_char(m_index + 2, "/")) {
                    next_state = ParserState::Authority;
                    skip = 3;
                } else if (special) {
                    next_state = ParserState::Authority;
                }
                change_state(next_state, skip);
            }
            break;
        case ParserState::Authority:
            // Authority only looks ahead: an '@' shows the text is user information and a
            // delimiter shows it is a host, and both rewind to reread it in the right state.
            if (is_char(m_index, "@"))
                rewind_and_set_state(ParserState::Username);
            else if (is_char(m_index, "/") || is_search_prefix(m_index) || is_char(m_index, "#"))
                rewind_and_set_state(ParserState::Hostname);
            break;
        case ParserState::Username:
            if (is_char(m_index, ":"))
                change_state(ParserState::Password, 1);
            else if (is_char(m_index, "@"))
                change_state(ParserState::Hostname, 1);
            break;
        case ParserState::Password:
            if (is_char(m_index, "@"))
                change_state(ParserState::Hostname, 1);
            break;
        case ParserState::Hostname:
            // Brackets are counted so that the ':' characters in "[::1]" are not taken as the
            // start of a port.
            if (is_char(m_index, "["))
                ++m_bracket_depth;
            else if (is_char(m_index, "]") && m_bracket_depth > 0)
                --m_bracket_depth;
            else if (is_char(m_index, ":") && m_bracket_depth == 0)
                change_state(ParserState::Port, 1);
            else
                end_component_at_delimiter(ParserState::Pathname);
            break;
        case ParserState::Port:
            end_component_at_delimiter(ParserState::Pathname);
            break;
        case ParserState::Pathname:
            end_component_at_delimiter(ParserState::Search);
            break;
        case ParserState::Search:
            end_component_at_delimiter(ParserState::Hash);
            break;
        case ParserState::Hash:
        case ParserState::Done:
            break;
        }
        return {};
    }

    // Moves on when the current token starts a later component: "/" the path,
    // a "?" the search, "#" the hash. Only components from `first` on can
    // still follow the one being read.
    void end_component_at_delimiter(ParserState first)
    {
        if (first <= ParserState::Pathname && is_char(m_index, "/"))
            change_state(ParserState::Pathname, 0);
        else if (first <= ParserState::Search && is_search_prefix(m_index))
            change_state(ParserState::Search, 1);
        else if (is_char(m_index, "#"))
            change_state(ParserState::Hash, 1);
    }

    // Escaped and invalid characters compare by value too, so an escaped "\/" also counts as "/".
    bool is_char(std::size_t index, std::string_view value) const
    {
        if (index >= m_tokens.size())
            return false;
        auto const& token = m_tokens[index];
        bool plain = token.type == TokenType::Char || token.type == TokenType::EscapedChar
            || token.type == TokenType::InvalidChar;
        return plain && token.value == value;
    }

    // A "?" starts the search unless it modifies the group or wildcard before
    // it.
    bool is_search_prefix(std::size_t index) const
    {
        if (is_char(index, "?"))
            return true;
        auto const& token = m_tokens[index];
        if (token.type != TokenType::OtherModifier || token.value != "?")
            return false;
        // Example: in "/:id?" the '?' follows a Name and is a modifier, while in "/a?q" it follows
        // a Char and starts the search.
        if (index == 0)
            return true;
        auto previous = m_tokens[index - 1].type;
        return previous != TokenType::Name && previous != TokenType::Close && previous != TokenType::Asterisk;
    }

    // The raw input from the first token of the component up to the current token, escapes and
    // groups included.
    std::string component_text() const
    {
        auto start = m_tokens[m_component_start].index;
        auto end = m_tokens[m_index].index;
        return std::string {m_input.substr(start, end - start)};
    }

    // Init, Authority and Done hold no component, so no text is recorded for them.
    std::optional<std::string>* slot(ParserState state)
    {
        switch (state) {
        case ParserState::Protocol:
            return &m_result.protocol;
        case ParserState::Username:
            return &m_result.username;
        case ParserState::Password:
            return &m_result.password;
        case ParserState::Hostname:
            return &m_result.hostname;
        case ParserState::Port:
            return &m_result.port;
        case ParserState::Pathname:
            return &m_result.pathname;
        case ParserState::Search:
            return &m_result.search;
        case ParserState::Hash:
            return &m_result.hash;
        default:
            return nullptr;
        }
    }

    void change_state(ParserState new_state, std::size_t skip)
    {
        if (auto* target = slot(m_state))
            *target = component_text();
        auto is_one_of = [](ParserState state, std::initializer_list<ParserState> states) {
            return std::find(states.begin(), states.end(), state) != states.end();
        };
        using enum ParserState;
        if (m_state != Init && new_state != Done) {
            if (is_one_of(m_state, {Protocol, Authority, Username, Password})
                && is_one_of(new_state, {Port, Pathname, Search, Hash}) && !m_result.hostname)
                m_result.hostname = "";
            if (is_one_of(m_state, {Protocol, Authority, Username, Password, Hostname, Port})
                && is_one_of(new_state, {Search, Hash}) && !m_result.pathname)
                m_result.pathname = protocol_is_special() ? "/" : "";
            if (is_one_of(m_state, {Protocol, Authority, Username, Password, Hostname, Port, Pathname})
                && new_state == Hash && !m_result.search)
                m_result.search = "";
        }
        m_state = new_state;
        // Skips the delimiter tokens so the next component starts after them.
        m_index += skip;
        m_component_start = m_index;
        m_increment = 0;
    }

    // Unlike change_state, this records no text; it rereads the same tokens under a new state.
    void rewind_and_set_state(ParserState state)
    {
        m_index = m_component_start;
        m_increment = 0;
        m_state = state;
    }

    // Recompiles the recorded protocol text; if it fails to compile, the protocol is treated as
    // not special.
    bool protocol_is_special() const
    {
        if (!m_result.protocol)
            return false;
        auto protocol = PatternComponent::compile(*m_result.protocol, PatternComponent::default_options());
        return !protocol.is_error() && matches_special_scheme(protocol.value());
    }

    // This is a view of the input, so the input passed to the constructor must outlive the parser.
    std::string_view m_input;
    std::vector<Token> m_tokens;
    ParserState m_state {ParserState::Init};
    std::size_t m_index {0};
    std::size_t m_increment {1};
    std::size_t m_component_start {0};
    std::size_t m_group_depth {0};
    std::size_t m_bracket_depth {0};
    UrlPattern::Init m_result;
};

} // namespace

ErrorOr<UrlPattern> UrlPattern::parse(std::string_view constructor_string)
{
    auto tokens = TRY(tokenize(constructor_string, TokenizePolicy::Lenient));
    auto init = TRY(ConstructorStringParser {constructor_string, std::move(tokens)}.parse());
    return from_init(init);
}

ErrorOr<UrlPattern> UrlPattern::from_init(Init const& init)
{
    // Every absent component defaults to the "*" wildcard.
    auto protocol_text = init.protocol.value_or("*");
    auto protocol = TRY(PatternComponent::compile(protocol_text, PatternComponent::default_options()));
    bool special = matches_special_scheme(protocol);

    auto port_text = init.port.value_or("*");
    // Only a protocol written as plain text can name a scheme here. "https" with port "443"
    // becomes "", because Url drops default ports and would never present "443".
    if (init.protocol) {
        if (auto default_port = default_port_for_scheme(*init.protocol);
            default_port && port_text == std::to_string(*default_port))
            port_text = "";
    }

    struct Source {
        std::string text;
        PatternComponent::Options options;
    };
    // The protocol is compiled above already; the other components follow it
    // in order.
    std::array<Source, ComponentCount - 1> sources {{
        {init.username.value_or("*"), PatternComponent::default_options()},
        {init.password.value_or("*"), PatternComponent::default_options()},
        {init.hostname.value_or("*"), PatternComponent::hostname_options()},
        {port_text, PatternComponent::default_options()},
        {init.pathname.value_or("*"),
            special ? PatternComponent::pathname_options() : PatternComponent::default_options()},
        {init.search.value_or("*"), PatternComponent::default_options()},
        {init.hash.value_or("*"), PatternComponent::default_options()},
    }};
    // The protocol comes first, and the order of sources must match the order of values in test.
    UrlPattern pattern;
    pattern.m_components.push_back(std::move(protocol));
    for (auto const& source : sources) {
        auto component = TRY(PatternComponent::compile(source.text, source.options));
        pattern.m_components.push_back(std::move(component));
    }
    return pattern;
}

bool UrlPattern::test(Url const& url) const
{
    // A URL with no host or no port gives "", so it matches only a pattern for that component that
    // accepts the empty string.
    std::array<std::string, ComponentCount> values {
        url.scheme(),
        url.username(),
        url.password(),
        url.host().value_or(""),
        url.port() ? std::to_string(*url.port()) : std::string {},
        url.path(),
        url.query(),
        url.fragment(),
    };
    for (std::size_t i = 0; i < ComponentCount; ++i) {
        if (!m_components[i].matches(values[i]))
            return false;
    }
    return true;
}

// A string that does not parse as a URL matches no pattern.
bool UrlPattern::test(std::string_view url) const
{
    auto parsed = Url::parse(url);
    return !parsed.is_error() && test(parsed.value());
}

} // namespace kelvary
