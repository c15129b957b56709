/*
 * Decides whether one bridge call may run. classify_call_origin turns the page URL into a local or
 * remote origin. find_grants checks that origin and the window and web view labels first against
 * the command's denials and then against its grants. decide_access reads the grants while holding
 * the authority's lock and, inside it, the window's lock, then weighs them against how the command
 * is classified and whether the application has a manifest.
 */
#include "bridge/AccessDecision.h"

#include <fnmatch.h>

#include "bridge/Url.h"
#include "bridge/UrlPattern.h"
#include "description/ToolkitNames.h"

namespace kelvary {

namespace {

// A local rule matches only local callers. A remote rule never matches a local caller, and its
// pattern is parsed again on every check.
bool origin_rule_matches(GrantOrigin const& rule, CallOrigin const& origin)
{
    if (std::holds_alternative<LocalOrigin>(rule))
        return origin.local;
    if (origin.local)
        return false;
    // A pattern the engine cannot evaluate counts as no match.
    auto pattern = UrlPattern::parse(std::get<RemoteOrigin>(rule).url_pattern);
    return !pattern.is_error() && pattern.value().test(origin.url);
}

bool wildcard_matches(std::vector<std::string> const& patterns, std::string_view label)
{
    std::string owned_label {label};
    for (auto const& pattern : patterns) {
        // With flags 0, "*" also matches "/" and a leading "."; an empty pattern list matches
        // nothing.
        if (fnmatch(pattern.c_str(), owned_label.c_str(), 0) == 0)
            return true;
    }
    return false;
}

} // namespace

CallOrigin classify_call_origin(std::string_view page_url)
{
    // Text that does not parse as a URL is kept as a remote origin with the text unchanged.
    auto url = Url::parse(page_url);
    if (url.is_error())
        return CallOrigin::remote_origin(std::string {page_url});
    // The base URL is a constant, so it is parsed once rather than on every
    // call.
    static auto const base = Url::parse(names::app_base_url);
    if (base.is_error())
        return CallOrigin::remote_origin(std::string {page_url});
    auto const& page = url.value();
    auto const& local = base.value();
    // Same scheme and the same domain as the app scheme's base URL.
    if (page.scheme() == local.scheme() && page.domain() && page.domain() == local.domain())
        return CallOrigin::local_origin();
    // Expressible relative to the base URL: same scheme, host and port.
    if (page.scheme() == local.scheme() && page.host() == local.host() && page.port() == local.port())
        return CallOrigin::local_origin();
    return CallOrigin::remote_origin(std::string {page_url});
}

std::optional<std::vector<CommandGrant>> find_grants(AccessAuthority const& authority,
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    CallOrigin const& origin)
{
    if (auto denied = authority.denied().find(command); denied != authority.denied().end()) {
        // Denials are checked on origin alone; window and web view patterns play no part, so a
        // matching denial refuses every label.
        for (auto const& grant : denied->second) {
            if (origin_rule_matches(grant.origin, origin))
                return std::nullopt;
        }
    }
    auto allowed = authority.allowed().find(command);
    if (allowed == authority.allowed().end())
        return std::nullopt;
    std::vector<CommandGrant> retained;
    for (auto const& grant : allowed->second) {
        if (!origin_rule_matches(grant.origin, origin))
            continue;
        // A grant is kept when either label matches, the web view's or the window's.
        if (wildcard_matches(grant.webview_patterns, webview_label)
            || wildcard_matches(grant.window_patterns, window_label))
            retained.push_back(grant);
    }
    if (retained.empty())
        return std::nullopt;
    return retained;
}

ClassifiedCommand classify_command(std::string_view command)
{
    constexpr std::string_view family_prefix = "plugin:";
    // "plugin:webview|print" gives family "webview" and name "print"; "plugin:webview|print|x"
    // also gives name "print"; "plugin:fs" gives family "fs" and an empty name; "greet" is no
    // family command.
    if (!command.starts_with(family_prefix))
        return {false, {}, {}};
    auto rest = command.substr(family_prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return {true, std::string {rest}, {}};
    auto name = rest.substr(bar + 1);
    name = name.substr(0, name.find('|'));
    return {true, std::string {rest.substr(0, bar)}, std::string {name}};
}

AccessOutcome decide_access(AccessAuthority const& authority, WindowHandle const& window,
    std::string_view webview_label, std::string_view command, CallOrigin const& origin)
{
    std::optional<std::vector<CommandGrant>> grants;
    bool has_app_manifest = false;
    {
        auto authority_guard = authority.lock();
        {
            // The window's lock is taken inside the authority's and held only while the label is
            // read.
            auto window_guard = window.lock();
            grants = find_grants(authority, command, window.label(), webview_label, origin);
        }
        has_app_manifest = authority.has_app_manifest();
    }

    auto classified = classify_command(command);
    // An application command in an application without a manifest passes even with no grants, and
    // then carries nullopt as its grants.
    bool checked = classified.is_family || has_app_manifest;
    if (command == names::channel_fetch_command)
        checked = false;
    if (checked && !grants)
        return AccessRefused {"Command " + std::string {command} + " not allowed by ACL"};
    return AccessGranted {std::move(classified), std::move(grants)};
}

} // namespace kelvary
