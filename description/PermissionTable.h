#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvary {

// Where a grant applies: pages served by the app itself, or remote pages whose
// URL matches a URL Pattern.
struct LocalOrigin {
    bool operator==(LocalOrigin const&) const = default;
};
struct RemoteOrigin {
    std::string url_pattern;
    bool operator==(RemoteOrigin const&) const = default;
};
using GrantOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
    GrantOrigin origin;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    std::optional<std::uint64_t> scope_id;
    bool operator==(CommandGrant const&) const = default;
};

struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

// Ordered maps with byte-wise key comparison (std::string's own order).
struct PermissionTable {
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
    std::map<std::uint64_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;
    bool has_app_manifest {false};
};

// This application grants nothing: every map is empty and the flag is false.
[[nodiscard]] PermissionTable make_permission_table();

} // namespace kelvary
