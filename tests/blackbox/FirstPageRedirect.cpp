// A test-only library that the black-box tests preload into the program: it
// sends the web view's first load to the address in KELVARY_TEST_FIRST_PAGE
// instead of the service, so a test can serve the program's first page
// without a network. The program itself reads no environment variable; only
// this library, which no installed program carries, does.

#include <cstdlib>
#include <dlfcn.h>

extern "C" {

// The engine's helper processes run in a sandbox that cannot see this
// library; inherited, the preload would only make them complain on standard
// error. The program itself has it loaded by now.
__attribute__((constructor)) static void keep_the_preload_to_this_process()
{
    unsetenv("LD_PRELOAD");
}

struct _WebKitWebView;

using LoadUri = void (*)(_WebKitWebView*, char const*);

__attribute__((visibility("default"))) void webkit_web_view_load_uri(_WebKitWebView* view, char const* uri)
{
    static auto const real = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
    static bool redirected = false;
    char const* first_page = std::getenv("KELVARY_TEST_FIRST_PAGE");
    if (first_page && !redirected) {
        redirected = true;
        uri = first_page;
    }
    if (real)
        real(view, uri);
}
}
