/*
 * Runs a libsoup server on a loopback port on a thread of its own, with a private GLib main
 * context, and blocks the constructor until that thread has either found its origin or failed,
 * throwing on failure. The server thread answers every request in handle(), which reads pages and
 * hooks and queues beacons under the same mutex that add_page(), add_hook() and wait_for_beacon()
 * take. One condition variable wakes both the waiting constructor and beacon waiters. The
 * destructor quits the loop through its context, joins the thread, then frees the loop and
 * context.
 */
#include "LoopbackServer.h"

#include <stdexcept>

namespace kelvary::testing {

LoopbackServer::LoopbackServer()
{
    // The context and loop exist before the thread starts, so run() and the destructor can both
    // refer to them.
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = std::thread([this] { run(); });
    std::unique_lock lock(m_mutex);
    // run() sets m_ready whether or not listening worked, so this wait always ends; an empty
    // m_origin is what marks failure.
    m_changed.wait(lock, [this] { return m_ready; });
    // On failure run() skips the loop and returns by itself, so the join needs no quit request; a
    // throwing constructor runs no destructor, so the loop and context are freed here.
    if (m_origin.empty()) {
        lock.unlock();
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
        throw std::runtime_error("the loopback server could not listen");
    }
}

LoopbackServer::~LoopbackServer()
{
    // The quit goes through the server's own context, so it runs on the thread that is running the
    // loop.
    g_main_context_invoke(
        m_context,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_loop);
    // The loop and context may be freed only once the thread that uses them has ended.
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void LoopbackServer::run()
{
    // Making the context the thread default makes the server's sockets attach to it, so m_loop
    // dispatches them instead of the global default context.
    g_main_context_push_thread_default(m_context);
    m_server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(m_server, nullptr, &LoopbackServer::handle, this, nullptr);
    GError* error = nullptr;
    if (soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        auto* uris = soup_server_get_uris(m_server);
        if (uris) {
            auto port = g_uri_get_port(static_cast<GUri*>(uris->data));
            m_origin = "http://127.0.0.1:" + std::to_string(port);
        }
        // The caller owns the list and each GUri in it.
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    // The error's text is dropped; an empty origin is the only sign of failure.
    g_clear_error(&error);
    {
        std::lock_guard lock(m_mutex);
        m_ready = true;
    }
    m_changed.notify_all();
    if (!m_origin.empty())
        g_main_loop_run(m_loop);
    // Reached after the destructor's quit, or at once after a failed listen; the server is torn
    // down on the thread that made it.
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
    g_main_context_pop_thread_default(m_context);
}

void LoopbackServer::add_page(std::string const& path, std::string html)
{
    std::lock_guard lock(m_mutex);
    m_pages[path] = std::move(html);
}

void LoopbackServer::add_hook(std::string const& name, std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_hooks[name] = std::move(hook);
}

std::optional<std::string> LoopbackServer::wait_for_beacon(
    std::string const& kind, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // An unseen kind gets an empty queue, so a test may wait for a beacon before any has arrived.
    // Beacons come out oldest first, each once; notify_all wakes every waiter and each one
    // rechecks only its own queue.
    auto& queue = m_beacons[kind];
    if (!m_changed.wait_for(lock, timeout, [&] { return !queue.empty(); }))
        return std::nullopt;
    auto body = std::move(queue.front());
    queue.pop_front();
    return body;
}

std::string LoopbackServer::url(std::string const& path_and_query) const
{
    return m_origin + path_and_query;
}

void LoopbackServer::handle(
    SoupServer*, SoupServerMessage* message, char const* path, GHashTable*, gpointer raw)
{
    auto& self = *static_cast<LoopbackServer*>(raw);
    std::string const route = path ? path : "";
    std::string const method = soup_server_message_get_method(message);
    // Every answer forbids caching, so each load of a page reaches the server again.
    soup_message_headers_replace(
        soup_server_message_get_response_headers(message), "Cache-Control", "no-store");

    // Only GET serves pages; every other method is read as a beacon or a hook call.
    if (method == "GET") {
        std::string page;
        {
            // The page is copied under the lock and the response built after releasing it.
            std::lock_guard lock(self.m_mutex);
            auto found = self.m_pages.find(route);
            if (found == self.m_pages.end()) {
                soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
                return;
            }
            page = found->second;
        }
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        soup_server_message_set_response(
            message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(), page.size());
        return;
    }

    std::string body;
    auto* request_body = soup_server_message_get_request_body(message);
    if (auto* bytes = soup_message_body_flatten(request_body)) {
        gsize size = 0;
        auto const* data = static_cast<char const*>(g_bytes_get_data(bytes, &size));
        body.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    }
    // Beacons and hooks answer 204 No Content; routes under neither prefix are changed to 404
    // below.
    soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);

    constexpr std::string_view beacon_prefix = "/beacon/";
    constexpr std::string_view hook_prefix = "/hook/";
    if (route.starts_with(beacon_prefix)) {
        {
            std::lock_guard lock(self.m_mutex);
            // The kind is the route after the prefix: a POST to /beacon/report queues its body
            // under "report".
            self.m_beacons[route.substr(beacon_prefix.size())].push_back(std::move(body));
        }
        self.m_changed.notify_all();
    } else if (route.starts_with(hook_prefix)) {
        // The hook is copied and called outside the lock, so while it blocks a test can still add
        // pages or wait for beacons; an unknown hook name still answers 204.
        std::function<void()> hook;
        {
            std::lock_guard lock(self.m_mutex);
            auto found = self.m_hooks.find(route.substr(hook_prefix.size()));
            if (found != self.m_hooks.end())
                hook = found->second;
        }
        if (hook)
            hook();
    } else {
        soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    }
}

} // namespace kelvary::testing
