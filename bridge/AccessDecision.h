#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/WebViewContext.h"
#include "description/AccessAuthority.h"
#include "description/PermissionTable.h"

namespace kelvary {

// Where a call comes from: the application's own pages, or a remote page
// together with its URL.
struct CallOrigin {
    bool local {false};
    std::string url;

    [[nodiscard]] static CallOrigin local_origin() { return {true, {}}; }
    [[nodiscard]] static CallOrigin remote_origin(std::string url) { return {false, std::move(url)}; }
};

// A page is local when its URL is on the app scheme with the domain
// "localhost" (an address as host names no domain; the port does not matter).
// Every other URL, and every text that is no URL, is remote.
[[nodiscard]] CallOrigin classify_call_origin(std::string_view page_url);

// The grants of the permission data that let this caller run this command, or
// nothing. A matching denial wins over every grant. The caller holds the
// authority's lock (and the window's, to read its label).
[[nodiscard]] std::optional<std::vector<CommandGrant>> find_grants(AccessAuthority const&,
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    CallOrigin const&);

// A command text split as the bridge reads it: "plugin:" + family + "|" +
// command for family commands, anything else for application commands.
struct ClassifiedCommand {
    bool is_family {false};
    std::string family;
    std::string name;
};
[[nodiscard]] ClassifiedCommand classify_command(std::string_view command);

struct AccessGranted {
    ClassifiedCommand command;
    std::optional<std::vector<CommandGrant>> grants;
};
struct AccessRefused {
    std::string message;
};
using AccessOutcome = std::variant<AccessGranted, AccessRefused>;

// Decides one call: looks up its grants under the authority's lock and,
// inside it, the window's lock; then refuses a family command without grants
// (and an application command without grants when the application has a
// manifest of its own). The channel-data fetch command is always let through.
[[nodiscard]] AccessOutcome decide_access(AccessAuthority const&, WindowHandle const&,
    std::string_view webview_label, std::string_view command, CallOrigin const&);

} // namespace kelvary
