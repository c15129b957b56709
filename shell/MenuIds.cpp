/*
 * Hands out menu identifiers from one atomic counter shared by every call.
 */
#include "MenuIds.h"

#include <atomic>
#include <cstdint>

namespace kelvary {

std::string generate_menu_id()
{
    static std::atomic<std::uint64_t> counter {0};
    return std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

} // namespace kelvary
