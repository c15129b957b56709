/*
 * Keeps deferred scripts in an optional list under one mutex. An empty optional marks that the
 * first commit has passed, so defer refuses and later takes return nothing.
 */
#include "PendingEvaluations.h"

namespace kelvary {

bool PendingEvaluations::defer(std::string&& script)
{
    std::lock_guard guard {m_mutex};
    if (!m_scripts)
        return false;
    m_scripts->push_back(std::move(script));
    return true;
}

std::vector<std::string> PendingEvaluations::take_at_commit()
{
    std::lock_guard guard {m_mutex};
    if (!m_scripts)
        return {};
    auto scripts = std::move(*m_scripts);
    m_scripts.reset();
    return scripts;
}

bool PendingEvaluations::exists() const
{
    std::lock_guard guard {m_mutex};
    return m_scripts.has_value();
}

} // namespace kelvary
