/*
 * Splits URL text into scheme, host, port, user, password, path, query and fragment. A URL whose
 * scheme is not special and that has no "//" is split by hand at "#" and "?". Every other URL goes
 * through libcurl's URL parser, whose parts are copied out and freed. The parsed Url then answers
 * whether its host is an IP address, what its domain is and what its origin text is.
 */
#include "bridge/Url.h"

#include <algorithm>
#include <charconv>
#include <curl/curl.h>
#include <memory>

#include "description/AsciiText.h"

namespace kelvary {

namespace {

struct CurlUrlDeleter {
    // Paired with unique_ptr, this cleans up the curl handle on every early return from parse().
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// The scheme of an absolute URL: a letter, then letters, digits, "+", "-" and
// ".", ending at the first ":".
std::optional<std::string_view> leading_scheme(std::string_view text)
{
    if (text.empty() || !is_ascii_alpha(text[0]))
        return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':')
            return text.substr(0, i);
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    // Text with no ":" has no scheme, so "abc" fails; "1ab:" fails earlier, at its first
    // character.
    return std::nullopt;
}

std::optional<std::string> get_part(CURLU* handle, CURLUPart part)
{
    char* raw = nullptr;
    // A part that curl does not have, such as an absent port, comes back as nothing rather than as
    // an empty string.
    if (curl_url_get(handle, part, &raw, 0) != CURLUE_OK || raw == nullptr)
        return std::nullopt;
    std::unique_ptr<char, CurlStringDeleter> owned {raw};
    return std::string {raw};
}

} // namespace

bool is_special_scheme(std::string_view scheme)
{
    return std::ranges::find(special_schemes, scheme) != special_schemes.end();
}

std::optional<std::uint16_t> default_port_for_scheme(std::string_view scheme)
{
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

ErrorOr<Url> Url::parse(std::string_view text)
{
    // libcurl reads C strings; an embedded NUL or any other control character
    // would make it see a different URL than the caller holds.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return Error {"URL contains a control character"};
    }
    auto scheme = leading_scheme(text);
    if (!scheme)
        return Error {"URL has no scheme"};

    Url url;
    url.m_scheme = to_ascii_lower(*scheme);
    std::string_view rest = text.substr(scheme->size() + 1);
    if (!rest.starts_with("//") && !is_special_scheme(url.m_scheme)) {
        // A URL without an authority: an opaque path, then query and fragment.
        auto fragment_start = rest.find('#');
        if (fragment_start != std::string_view::npos) {
            url.m_fragment = rest.substr(fragment_start + 1);
            rest = rest.substr(0, fragment_start);
        }
        auto query_start = rest.find('?');
        if (query_start != std::string_view::npos) {
            url.m_query = rest.substr(query_start + 1);
            rest = rest.substr(0, query_start);
        }
        url.m_path = rest;
        return url;
    }

    std::unique_ptr<CURLU, CurlUrlDeleter> handle {curl_url()};
    if (!handle)
        return Error {"out of memory while parsing a URL"};
    std::string owned {text};
    // CURLU_NON_SUPPORT_SCHEME lets curl accept schemes it has no protocol for, so custom schemes
    // written with "//" parse too.
    if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return Error {"not a valid URL"};

    if (auto host = get_part(handle.get(), CURLUPART_HOST); host && !host->empty())
        url.m_host = is_special_scheme(url.m_scheme) ? to_ascii_lower(*host) : *host;
    if (auto port_text = get_part(handle.get(), CURLUPART_PORT)) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(port_text->data(), port_text->data() + port_text->size(), value);
        if (error != std::errc {} || end != port_text->data() + port_text->size() || value > 65535)
            return Error {"not a valid URL"};
        auto default_port = default_port_for_scheme(url.m_scheme);
        if (!default_port || *default_port != value)
            url.m_port = static_cast<std::uint16_t>(value);
    }
    url.m_username = get_part(handle.get(), CURLUPART_USER).value_or("");
    url.m_password = get_part(handle.get(), CURLUPART_PASSWORD).value_or("");
    url.m_path = get_part(handle.get(), CURLUPART_PATH).value_or("");
    url.m_query = get_part(handle.get(), CURLUPART_QUERY).value_or("");
    url.m_fragment = get_part(handle.get(), CURLUPART_FRAGMENT).value_or("");
    return url;
}

bool Url::host_is_ip_address() const
{
    if (!m_host)
        return false;
    std::string_view host = *m_host;
    // A bracketed host is an IPv6 literal.
    if (host.starts_with('['))
        return true;
    // Dotted decimal with four numeric labels. The URL Standard also reads
    // shorter and hexadecimal forms as IPv4; libcurl normalises those to the
    // dotted form before we see them.
    int labels = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        auto end = host.find('.', start);
        if (end == std::string_view::npos)
            end = host.size();
        auto label = host.substr(start, end - start);
        if (label.empty() || label.size() > 3)
            return false;
        for (char c : label) {
            if (!is_ascii_digit(c))
                return false;
        }
        ++labels;
        start = end + 1;
    }
    return labels == 4;
}

std::optional<std::string> Url::domain() const
{
    // An IP host has no domain, and neither does a URL without a host.
    if (!m_host || host_is_ip_address())
        return std::nullopt;
    return m_host;
}

std::string Url::origin_text() const
{
    if (m_scheme == "data" || !m_host)
        return "null";
    std::string text = m_scheme + "://" + *m_host;
    if (m_port)
        text += ":" + std::to_string(*m_port);
    return text;
}

} // namespace kelvary
