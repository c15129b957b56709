#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "description/Error.h"

namespace kelvary {

// An absolute URL split into the parts the bridge looks at. Hierarchical URLs
// ("scheme://authority/path") are parsed by libcurl; URLs without an authority
// ("data:...", "about:blank") keep their scheme and an opaque path and have no
// host. Scheme texts are lower-case; so are hosts of the special schemes
// (http, https, ws, wss, ftp, file), whose hosts are case-insensitive.
class Url {
public:
    [[nodiscard]] static ErrorOr<Url> parse(std::string_view);

    [[nodiscard]] std::string const& scheme() const { return m_scheme; }
    // The host in its URL form: IPv6 addresses keep their brackets.
    [[nodiscard]] std::optional<std::string> const& host() const { return m_host; }
    // Only a port written in the URL; a port equal to the scheme's default is
    // dropped, as the URL Standard does.
    [[nodiscard]] std::optional<std::uint16_t> port() const { return m_port; }
    [[nodiscard]] std::string const& username() const { return m_username; }
    [[nodiscard]] std::string const& password() const { return m_password; }
    [[nodiscard]] std::string const& path() const { return m_path; }
    [[nodiscard]] std::string const& query() const { return m_query; }
    [[nodiscard]] std::string const& fragment() const { return m_fragment; }

    // A host written as an IPv4 or IPv6 address names no domain.
    [[nodiscard]] bool host_is_ip_address() const;
    // The host, when it is a domain name rather than an address.
    [[nodiscard]] std::optional<std::string> domain() const;

    // "scheme://host[:port]" for URLs with a host, "null" for the others (data
    // URLs among them).
    [[nodiscard]] std::string origin_text() const;

private:
    std::string m_scheme;
    std::optional<std::string> m_host;
    std::optional<std::uint16_t> m_port;
    std::string m_username;
    std::string m_password;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
};

// The schemes whose URLs always have a host; URL patterns read paths of these
// schemes in "/"-separated segments.
inline constexpr std::array<std::string_view, 6> special_schemes {
    "ftp", "file", "http", "https", "ws", "wss"};

[[nodiscard]] std::optional<std::uint16_t> default_port_for_scheme(std::string_view scheme);
[[nodiscard]] bool is_special_scheme(std::string_view scheme);

} // namespace kelvary
