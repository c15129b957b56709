// Feeds arbitrary texts to the script-message reader. A message it accepts goes,
// with the right invoke key, through the whole call path and must come back as
// exactly one script; one it refuses becomes one console script.

#include "FuzzInput.h"
#include "bridge/Bridge.h"
#include "bridge/ScriptTransport.h"

using namespace kelvary;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static AccessAuthority const authority {make_permission_table()};
    static Bridge bridge {authority, InvokeKey::from_text("abcdefghij0123456789")};
    static WebViewContext const context {"main", std::make_shared<LabelledWindow>("main")};

    auto text = fuzzing::as_text(data, size);
    auto call = parse_script_message(text, "https://chat.kelvary.com/");
    if (call.is_error()) {
        auto script = console_error_script(call.error().message());
        fuzzing::require(script.starts_with("console.error(\"") && script.ends_with("\")"));
        return 0;
    }
    auto request = call.release_value();
    request.invoke_key = bridge.invoke_key().text();
    auto callback = request.callback;
    auto error = request.error;
    int answers = 0;
    bridge.accept_call(std::move(request), context, Responder {[&](Answer answer) {
        ++answers;
        auto script = script_for_answer(answer, callback, error);
        fuzzing::require(script.starts_with("window."));
    }});
    fuzzing::require(answers == 1);
    return 0;
}
