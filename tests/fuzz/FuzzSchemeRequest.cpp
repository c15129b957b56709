// Feeds arbitrary bridge-scheme requests to the request parsers and the
// admission that runs before a body is read and, with the right invoke key put
// in, through the whole call path: every such call must get exactly one answer.

#include "FuzzInput.h"
#include "bridge/Bridge.h"
#include "bridge/SchemeTransport.h"
#include "description/ToolkitNames.h"

using namespace kelvary;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static AccessAuthority const authority {make_permission_table()};
    static Bridge bridge {authority, InvokeKey::from_text("abcdefghij0123456789")};
    static WebViewContext const context {"main", std::make_shared<LabelledWindow>("main")};

    auto request = fuzzing::request_from(fuzzing::as_text(data, size));
    auto parsed = parse_bridge_request(request);
    if (!parsed.is_error())
        fuzzing::require(!parsed.value().page_url.empty());
    // The head is everything but the body: a request that parses whole has a
    // head that parses to the same call, and only a valid head with the right
    // key ever has its body read.
    auto head = parse_bridge_head(request);
    if (!parsed.is_error())
        fuzzing::require(!head.is_error() && head.value().command == parsed.value().command
            && head.value().invoke_key == parsed.value().invoke_key);
    if (bridge.admit_scheme_request(request, context).step == SchemeAdmission::Step::ReadBody)
        fuzzing::require(!head.is_error() && bridge.invoke_key().matches(head.value().invoke_key));

    std::erase_if(request.headers, [](auto const& header) {
        return equals_ignoring_ascii_case(header.first, names::invoke_key_header);
    });
    request.headers.emplace_back(std::string {names::invoke_key_header}, bridge.invoke_key().text());
    int answers = 0;
    bridge.handle_scheme_request(request, context, [&](SchemeResponse response) {
        ++answers;
        fuzzing::require(response.status == 200 || response.status == 405 || response.status == 500);
        fuzzing::require(find_header(response.headers, "Access-Control-Allow-Origin") == "*");
    });
    fuzzing::require(answers == 1);
    return 0;
}
