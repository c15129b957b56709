#include "TestServer.h"

#include <cstring>

#include <glib/gstdio.h>

namespace kelvary::testing {

namespace {

// Makes a self-signed certificate for 127.0.0.1 with the openssl command in a
// private temporary folder and loads it. An elliptic-curve key keeps this fast.
ErrorOr<GTlsCertificate*> make_certificate()
{
    GError* error = nullptr;
    // g_dir_make_tmp replaces the XXXXXX; the folder only holds the key and certificate until they
    // are loaded.
    char* directory = g_dir_make_tmp("kelvary-test-tls-XXXXXX", &error);
    if (!directory) {
        Error failure("cannot make a folder for the test certificate: " + std::string(error->message));
        g_error_free(error);
        return failure;
    }
    std::string const key = std::string(directory) + "/key.pem";
    std::string const cert = std::string(directory) + "/cert.pem";
    std::string const subject_alt_name = "subjectAltName=IP:" + std::string(TestServer::host());
    std::string const subject = "/CN=" + std::string(TestServer::host());
    char const* argv[] = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", subject.c_str(), "-addext",
        subject_alt_name.c_str(), "-keyout", key.c_str(), "-out", cert.c_str(), nullptr};
    int status = 0;
    char* output = nullptr;
    // Standard output goes to /dev/null while standard error is captured into output, so a failing
    // openssl run can report its own diagnostics.
    gboolean const ran = g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr, nullptr, nullptr,
        &output, &status, &error);

    // ErrorOr needs a starting value; each of the four branches below assigns result.
    ErrorOr<GTlsCertificate*> result = Error("openssl did not run");
    if (!ran) {
        result = Error("cannot run openssl to make the test certificate: " + std::string(error->message));
        g_clear_error(&error);
    } else if (!g_spawn_check_wait_status(status, &error)) {
        result = Error("openssl failed to make the test certificate: " + std::string(output ? output : ""));
        g_clear_error(&error);
    } else if (auto* certificate = g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &error)) {
        result = certificate;
    } else {
        result = Error("cannot load the test certificate: " + std::string(error->message));
        g_clear_error(&error);
    }
    // The files and folder are removed on success too: once loaded, the GTlsCertificate no longer
    // needs them.
    g_free(output);
    g_remove(key.c_str());
    g_remove(cert.c_str());
    g_rmdir(directory);
    g_free(directory);
    return result;
}

// The origin ("scheme://host:port") of the listening socket with the given
// scheme among the server's URIs.
std::string origin_of(SoupServer* server, char const* scheme)
{
    std::string origin;
    GSList* uris = soup_server_get_uris(server);
    for (GSList* item = uris; item; item = item->next) {
        auto* uri = static_cast<GUri*>(item->data);
        if (origin.empty() && std::strcmp(g_uri_get_scheme(uri), scheme) == 0)
            origin = std::string(scheme) + "://" + std::string(TestServer::host()) + ":"
                + std::to_string(g_uri_get_port(uri));
    }
    // soup_server_get_uris hands over the list and a reference on each GUri.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return origin;
}

} // namespace

ErrorOr<std::unique_ptr<TestServer>> TestServer::start()
{
    auto certificate = make_certificate();
    if (certificate.is_error())
        return certificate.error();

    // The private constructor rules out make_unique; owning the server from here lets a failed
    // listen free it through the destructor.
    std::unique_ptr<TestServer> server(new TestServer);
    server->m_certificate = certificate.value();
    server->m_server
        = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", server->m_certificate, nullptr));
    // A nullptr path sends every request to handle, with the TestServer as user data.
    soup_server_add_handler(server->m_server, nullptr, &TestServer::handle, server.get(), nullptr);

    GError* error = nullptr;
    // Port 0 lets the system pick a free port for each of the two listen calls below.
    auto* address = g_inet_socket_address_new_from_string(std::string(host()).c_str(), 0);
    // No options opens the plain http socket; SOUP_SERVER_LISTEN_HTTPS then opens a second one
    // using the tls-certificate property, attempted only if the first succeeded.
    bool listening = soup_server_listen(server->m_server, address, SoupServerListenOptions(0), &error);
    if (listening)
        listening = soup_server_listen(server->m_server, address, SOUP_SERVER_LISTEN_HTTPS, &error);
    g_object_unref(address);
    if (!listening) {
        Error failure("the test server cannot listen: " + std::string(error->message));
        g_error_free(error);
        return failure;
    }
    server->m_http_origin = origin_of(server->m_server, "http");
    server->m_https_origin = origin_of(server->m_server, "https");
    return server;
}

TestServer::~TestServer()
{
    if (m_server) {
        soup_server_disconnect(m_server);
        g_object_unref(m_server);
    }
    if (m_certificate)
        g_object_unref(m_certificate);
}

void TestServer::add_page(std::string const& path, std::string const& content_type, std::string const& body)
{
    add_handler(path, [content_type, body](SoupServerMessage* message) {
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        soup_server_message_set_response(
            message, content_type.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
    });
}

void TestServer::add_handler(std::string const& path, Handler handler)
{
    // A second call for the same path replaces the earlier handler.
    m_handlers[path] = std::move(handler);
}

std::string TestServer::http_url(std::string_view path) const
{
    return m_http_origin + std::string(path);
}

std::string TestServer::https_url(std::string_view path) const
{
    return m_https_origin + std::string(path);
}

void TestServer::handle(SoupServer*, SoupServerMessage* message, char const* path, GHashTable*, gpointer self)
{
    auto& server = *static_cast<TestServer*>(self);
    // libsoup passes the path without its query, so /page.html?x=1 finds the handler stored under
    // /page.html; an unknown path gets 404 with no body.
    auto const found = server.m_handlers.find(path ? path : "");
    if (found == server.m_handlers.end()) {
        soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
        return;
    }
    // No exception may cross into libsoup: a failing handler answers 500.
    try {
        found->second(message);
    } catch (...) {
        soup_server_message_set_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, nullptr);
    }
}

} // namespace kelvary::testing
