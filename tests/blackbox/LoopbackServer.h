#pragma once

// A web server on 127.0.0.1 that runs on a thread of its own, so a test can
// block while a program under test loads pages from it and reports back. Pages
// are fixed texts; a page reports by POSTing to /beacon/<kind>, and a test
// waits for the next beacon of a kind.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <libsoup/soup.h>

namespace kelvary::testing {

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    // Serves `html` at `path` (with a leading slash) to GET requests.
    void add_page(std::string const& path, std::string html);

    // Runs `hook` on the server's thread when a page POSTs to /hook/<name>,
    // before the page gets its answer: a page can wait for the test that way.
    void add_hook(std::string const& name, std::function<void()> hook);

    // The body of the next beacon of `kind`, or nothing after `timeout`.
    [[nodiscard]] std::optional<std::string> wait_for_beacon(
        std::string const& kind, std::chrono::milliseconds timeout);

    [[nodiscard]] std::string url(std::string const& path_and_query) const;

private:
    static void handle(SoupServer*, SoupServerMessage*, char const* path, GHashTable*, gpointer self);
    void run();

    std::thread m_thread;
    GMainContext* m_context {nullptr};
    GMainLoop* m_loop {nullptr};
    SoupServer* m_server {nullptr};
    std::string m_origin;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready {false};
    std::map<std::string, std::string> m_pages;
    std::map<std::string, std::function<void()>> m_hooks;
    std::map<std::string, std::deque<std::string>> m_beacons;
};

} // namespace kelvary::testing
