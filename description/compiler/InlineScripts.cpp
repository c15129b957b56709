#include "description/compiler/InlineScripts.h"

#include <algorithm>
#include <array>

namespace kelvary {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view text, std::string_view lowercase_name)
{
    if (text.size() != lowercase_name.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != lowercase_name[i])
            return false;
    }
    return true;
}

// Whether `html` has a tag named `name` at `at` (which points just after "<" or
// "</"): the name, case-insensitively, followed by a space, "/" or ">".
bool tag_name_at(std::string_view html, std::size_t at, std::string_view name)
{
    if (at + name.size() > html.size() || !equals_ignoring_case(html.substr(at, name.size()), name))
        return false;
    auto after = at + name.size();
    return after == html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>';
}

// Where the end tag "</name" starts at or after `from`, or the end of the text.
std::size_t find_end_tag(std::string_view html, std::size_t from, std::string_view name)
{
    for (auto at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 1)) {
        if (tag_name_at(html, at + 2, name))
            return at;
    }
    return html.size();
}

struct StartTag {
    std::size_t end {0}; // Just past the closing ">".
    bool has_src {false};
};

// Reads the attributes of a start tag whose name ends at `at`. Quoted values may
// hold ">" without ending the tag.
StartTag read_start_tag(std::string_view html, std::size_t at)
{
    StartTag tag;
    while (at < html.size()) {
        while (at < html.size() && (is_space(html[at]) || html[at] == '/'))
            ++at;
        if (at >= html.size())
            break;
        if (html[at] == '>') {
            tag.end = at + 1;
            return tag;
        }
        auto name_start = at;
        ++at; // A name may start with "=".
        while (
            at < html.size() && !is_space(html[at]) && html[at] != '/' && html[at] != '>' && html[at] != '=')
            ++at;
        if (equals_ignoring_case(html.substr(name_start, at - name_start), "src"))
            tag.has_src = true;
        while (at < html.size() && is_space(html[at]))
            ++at;
        if (at >= html.size() || html[at] != '=')
            continue;
        ++at;
        while (at < html.size() && is_space(html[at]))
            ++at;
        if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
            auto close = html.find(html[at], at + 1);
            at = close == std::string_view::npos ? html.size() : close + 1;
        } else {
            while (at < html.size() && !is_space(html[at]) && html[at] != '>')
                ++at;
        }
    }
    tag.end = html.size();
    return tag;
}

// Elements whose content is text up to their own end tag: nothing inside them
// starts a tag. A script is one of them; its content is what the scanner keeps.
constexpr std::string_view script_element = "script";
constexpr std::array<std::string_view, 8> text_only_elements
    = {script_element, "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes"};

} // namespace

std::vector<std::string_view> find_inline_scripts(std::string_view html)
{
    std::vector<std::string_view> scripts;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.substr(at).starts_with("<!--")) {
            auto close = html.find("-->", at + 4);
            at = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        auto element = std::find_if(text_only_elements.begin(), text_only_elements.end(),
            [&](std::string_view name) { return tag_name_at(html, at + 1, name); });
        if (element == text_only_elements.end()) {
            ++at;
            continue;
        }
        auto tag = read_start_tag(html, at + 1 + element->size());
        auto content_end = find_end_tag(html, tag.end, *element);
        if (*element == script_element && !tag.has_src)
            scripts.push_back(html.substr(tag.end, content_end - tag.end));
        at = content_end + 1;
    }
    return scripts;
}

} // namespace kelvary
