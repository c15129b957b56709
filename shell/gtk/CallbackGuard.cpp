/*
 * Stores a failure handler on the application object and looks it up again through GLib's default
 * application whenever a guarded callback fails.
 */
#include "CallbackGuard.h"

#include <cstdio>
#include <cstdlib>

namespace kelvary {

namespace {

using FailureHandler = std::function<void(Error const&)>;

constexpr char const* failure_handler_key = "kelvary-callback-failure-handler";

} // namespace

void set_callback_failure_handler(GApplication* application, FailureHandler handler)
{
    g_application_set_default(application);
    // The heap copy belongs to the object's data and is deleted when the key is replaced or the
    // object is finalized.
    g_object_set_data_full(G_OBJECT(application), failure_handler_key, new FailureHandler(std::move(handler)),
        [](gpointer data) { delete static_cast<FailureHandler*>(data); });
}

void report_callback_failure(Error const& failure)
{
    try {
        auto* application = g_application_get_default();
        auto* handler = application
            ? static_cast<FailureHandler*>(g_object_get_data(G_OBJECT(application), failure_handler_key))
            : nullptr;
        if (handler && *handler) {
            (*handler)(failure);
            return;
        }
    } catch (...) { }
    // With nobody to hand the failure to, it is still fatal and still reported.
    std::fprintf(stderr, "%s\n", failure.debug().c_str());
    // Reached when there is no application or handler, or when the lookup or the handler threw.
    std::abort();
}

} // namespace kelvary
