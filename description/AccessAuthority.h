#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PermissionTable.h"

namespace kelvary {

// Resolved scope values, cached per scope on first use.
struct ScopeCache {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct ScopeStore {
    std::map<std::uint64_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;
    std::map<std::uint64_t, ScopeCache> command_caches;
    ScopeCache global_cache;
};

// The permission data the access decision reads. One per process; every read
// happens under `lock()`.
class AccessAuthority {
public:
    explicit AccessAuthority(PermissionTable table);

    // The guard must be held while reading the accessors below.
    [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock {m_mutex}; }

    [[nodiscard]] auto const& allowed() const { return m_allowed; }
    [[nodiscard]] auto const& denied() const { return m_denied; }
    [[nodiscard]] ScopeStore const& scopes() const { return m_scopes; }
    [[nodiscard]] bool has_app_manifest() const { return m_has_app_manifest; }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> m_allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> m_denied;
    ScopeStore m_scopes;
    bool m_has_app_manifest {false};
};

} // namespace kelvary
