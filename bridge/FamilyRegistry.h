#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/InvokeRequest.h"
#include "bridge/Responder.h"
#include "description/Error.h"
#include "description/PermissionTable.h"

namespace kelvary {

// A call on its way to a command, after the access decision let it through.
struct Invocation {
    // The command name within its family ("" for application commands).
    std::string command_name;
    // The label of the web view whose page sent the call.
    std::string webview_label;
    InvokeRequest request;
    std::optional<std::vector<CommandGrant>> grants;
    Responder responder;
};

// Runs a call. Returns true when it took the call, having moved the responder
// out to answer now or later; false leaves the responder for the caller.
using CommandHandler = std::function<bool(Invocation&)>;

struct CommandFamily {
    std::string name;
    // Families without commands a page could reach carry no handler.
    CommandHandler handler;
};

// The command families, in registration order, with unique names. Dispatch
// runs under the registry's lock, so a handler must not register families.
class FamilyRegistry {
public:
    [[nodiscard]] ErrorOr<void> register_family(CommandFamily);

    [[nodiscard]] std::vector<std::string> family_names() const;

    // Hands a family call to the first family of that name. A call no family
    // takes is answered "Command " + its text + " not found".
    void dispatch_family_call(std::string_view family, Invocation);

    // Answers a call that is not a family command. The application defines no
    // commands of its own, so its handler takes nothing and every such call is
    // answered "Command " + its text + " not found".
    static void dispatch_application_call(Invocation);

private:
    mutable std::mutex m_mutex;
    std::vector<CommandFamily> m_families;
};

[[nodiscard]] std::string command_not_found_message(std::string_view command);

} // namespace kelvary
