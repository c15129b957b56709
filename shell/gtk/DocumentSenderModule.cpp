#include "DocumentSenderModule.h"

#include <glib.h>

#include "DocumentMessages.h"

namespace kelvary {

namespace {

bool holds_module(std::string const& folder)
{
    auto const path = folder + "/" + document_messages::module_file;
    return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

} // namespace

std::string document_sender_folder()
{
    // The program's own file, not its name on the command line or anything in
    // the environment: only the folder the package put it in is trusted.
    if (char* program = g_file_read_link("/proc/self/exe", nullptr)) {
        char* folder = g_path_get_dirname(program);
        std::string installed = std::string(folder) + "/" + KELVARY_EXTENSION_FROM_PROGRAM;
        g_free(folder);
        g_free(program);
        if (holds_module(installed))
            return installed;
    }
    if (holds_module(KELVARY_EXTENSION_BUILD_DIR))
        return KELVARY_EXTENSION_BUILD_DIR;
    return {};
}

} // namespace kelvary
