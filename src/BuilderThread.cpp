#include "src/BuilderThread.h"

#include "description/ToolkitNames.h"
#include "src/FatalReport.h"

#include <exception>
#include <string>
#include <system_error>

#include <pthread.h>

namespace kelvary {

namespace {

Error system_error(int code)
{
    return Error {std::system_category().message(code) + " (os error " + std::to_string(code) + ")"};
}

extern "C" void* builder_thread_main(void* argument)
{
    // The name is set from inside so it is in place before any work runs, and
    // so a fatal report from the work can quote it.
    std::string name {names::builder_thread_name};
    pthread_setname_np(pthread_self(), name.c_str());

    auto const& work = *static_cast<std::function<void()> const*>(argument);
    // An exception must never unwind into the thread library's C frames.
    try {
        work();
    } catch (std::exception const& exception) {
        die(names::builder_thread_name, std::string {"unexpected exception: "} + exception.what());
    } catch (...) {
        die(names::builder_thread_name, "unexpected exception");
    }
    return nullptr;
}

} // namespace

ErrorOr<void> run_on_builder_thread(std::function<void()> const& work)
{
    pthread_attr_t attributes;
    if (int code = pthread_attr_init(&attributes); code != 0)
        return system_error(code);

    pthread_t thread;
    int code = pthread_attr_setstacksize(&attributes, builder_thread_stack_size);
    if (code == 0)
        code = pthread_create(
            &thread, &attributes, builder_thread_main, const_cast<void*>(static_cast<void const*>(&work)));
    pthread_attr_destroy(&attributes);
    if (code != 0)
        return system_error(code);

    if (int join_code = pthread_join(thread, nullptr); join_code != 0)
        return system_error(join_code);
    return {};
}

} // namespace kelvary
