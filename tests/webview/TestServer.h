#pragma once

// A small web server inside the test process, on 127.0.0.1, that serves pages
// over http and over https. The https side uses a throwaway certificate made
// when the server starts; only web views that were told to trust it (see
// WebViewFixture) accept it. The server runs on the default GLib main context,
// so it answers whenever a test waits on the main loop.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <libsoup/soup.h>

#include "description/Error.h"

namespace kelvary::testing {

class TestServer {
public:
    // Answers one request; the message is a SoupServerMessage whose response the
    // handler fills in.
    using Handler = std::function<void(SoupServerMessage*)>;

    [[nodiscard]] static ErrorOr<std::unique_ptr<TestServer>> start();
    ~TestServer();

    TestServer(TestServer const&) = delete;
    TestServer& operator=(TestServer const&) = delete;

    // Serves `body` with `content_type` at `path` (a path with a leading slash).
    void add_page(std::string const& path, std::string const& content_type, std::string const& body);
    void add_handler(std::string const& path, Handler handler);

    [[nodiscard]] std::string http_url(std::string_view path) const;
    [[nodiscard]] std::string https_url(std::string_view path) const;

    [[nodiscard]] static constexpr std::string_view host() { return "127.0.0.1"; }
    [[nodiscard]] GTlsCertificate* certificate() const { return m_certificate; }

private:
    TestServer() = default;
    static void handle(SoupServer*, SoupServerMessage*, char const* path, GHashTable*, gpointer self);

    SoupServer* m_server {nullptr};
    GTlsCertificate* m_certificate {nullptr};
    std::string m_http_origin;
    std::string m_https_origin;
    std::map<std::string, Handler> m_handlers;
};

} // namespace kelvary::testing
