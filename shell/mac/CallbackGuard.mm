#include "CallbackGuard.h"

#include <cstdio>
#include <cstdlib>

namespace kelvary {

namespace {

// Set once, by the application while it sets up on the main thread, before
// any callback can arrive.
std::function<void(Error const&)>& failure_handler()
{
    static std::function<void(Error const&)> handler;
    return handler;
}

} // namespace

void set_callback_failure_handler(std::function<void(Error const&)> handler)
{
    failure_handler() = std::move(handler);
}

void report_callback_failure(Error const& failure)
{
    try {
        if (auto const& handler = failure_handler()) {
            handler(failure);
            return;
        }
    } catch (...) { }
    // With nobody to hand the failure to, it is still fatal and still reported.
    std::fprintf(stderr, "%s\n", failure.debug().c_str());
    std::abort();
}

} // namespace kelvary
