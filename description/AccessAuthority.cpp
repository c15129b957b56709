#include "description/AccessAuthority.h"

namespace kelvary {

AccessAuthority::AccessAuthority(PermissionTable table)
    : m_allowed(std::move(table.allowed))
    , m_denied(std::move(table.denied))
    , m_has_app_manifest(table.has_app_manifest)
{
    m_scopes.command_scopes = std::move(table.command_scopes);
    m_scopes.global_scopes = std::move(table.global_scopes);
    // Each command scope gets its own empty cache up front, so later readers
    // never need to insert into the store.
    for (auto const& [id, scope] : m_scopes.command_scopes)
        m_scopes.command_caches.emplace(id, ScopeCache {});
}

} // namespace kelvary
