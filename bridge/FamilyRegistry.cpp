/*
 * Keeps the command families in a mutex-guarded list and routes a granted call to the family with
 * the matching name. Whenever nothing takes the call, its responder is failed with a "not found"
 * message, so the page is still answered.
 */
#include "bridge/FamilyRegistry.h"

namespace kelvary {

std::string command_not_found_message(std::string_view command)
{
    return "Command " + std::string {command} + " not found";
}

ErrorOr<void> FamilyRegistry::register_family(CommandFamily family)
{
    std::lock_guard guard {m_mutex};
    // Registering "menu" twice fails and leaves the first family in place.
    for (auto const& existing : m_families) {
        if (existing.name == family.name)
            return Error {"command family " + family.name + " is already registered"};
    }
    m_families.push_back(std::move(family));
    return {};
}

std::vector<std::string> FamilyRegistry::family_names() const
{
    std::lock_guard guard {m_mutex};
    std::vector<std::string> names;
    for (auto const& family : m_families)
        names.push_back(family.name);
    return names;
}

void FamilyRegistry::dispatch_family_call(std::string_view family_name, Invocation invocation)
{
    {
        std::lock_guard guard {m_mutex};
        for (auto const& family : m_families) {
            if (family.name != family_name)
                continue;
            // A missing handler, or one that returns false, ends the search with the responder
            // still in the invocation.
            if (family.handler && family.handler(invocation))
                return;
            // Leaving the loop also leaves the locked block, so the "not found" failure is sent
            // outside the lock.
            break;
        }
    }
    // A call that reached no command must still settle the page's promise.
    std::move(invocation.responder).fail(command_not_found_message(invocation.request.command));
}

void FamilyRegistry::dispatch_application_call(Invocation invocation)
{
    std::move(invocation.responder).fail(command_not_found_message(invocation.request.command));
}

} // namespace kelvary
