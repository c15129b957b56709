/*
 * Builds the scripts that make up the page side of the bridge by filling the placeholders of the
 * embedded JavaScript texts. `name_substitutions` gives every script the same toolkit names as
 * quoted string values, and each caller copies that map and adds its own keys before `render`
 * passes each text through `render_template`. `make_channel_script` makes its own map holding only
 * the names and the channel token, so the per-web-view values added in `make_page_scripts` never
 * reach the channel script.
 */
#include "bridge/scripts/PageScripts.h"

#include <map>

#include <nlohmann/json.hpp>

#include "bridge/scripts/PageScriptSources.h"
#include "bridge/scripts/ScriptTemplate.h"

namespace kelvary {

namespace {

// The only pattern this system has: calls go straight to the send function.
constexpr std::string_view page_pattern = "brownfield";

using Substitutions = std::map<std::string, std::string, std::less<>>;

// Writes the name as a JSON string value, which quotes and escapes it.
std::string literal(std::string_view name)
{
    return json_text(nlohmann::json(std::string(name)));
}

// Every name that carries the toolkit's name goes in as a JavaScript string
// literal taken from ToolkitNames.h, so the scripts never spell one themselves.
Substitutions name_substitutions()
{
    return {
        {"toolkit", literal(names::toolkit)},
        {"internals", literal(names::internals_object)},
        {"presence_flag", literal(names::presence_flag)},
        {"event_internals", literal(names::event_internals_object)},
        {"pattern_member", literal(names::pattern_member)},
        {"invoke_key_member", literal(names::invoke_key_member)},
        {"to_bridge_method", literal(names::to_bridge_method)},
        {"drag_region_attribute", literal(names::drag_region_attribute)},
        {"callback_header", literal(names::callback_header)},
        {"error_header", literal(names::error_header)},
        {"invoke_key_header", literal(names::invoke_key_header)},
        {"response_status_header", literal(names::response_status_header)},
        {"bridge_scheme", literal(names::bridge_scheme)},
        {"channel_name", literal(names::message_channel)},
        {"document_sender", literal(names::document_sender)},
    };
}

PageScript render(std::string_view text, Substitutions const& substitutions)
{
    // Each script made here is marked top-level only.
    return PageScript {render_template(text, substitutions), true};
}

} // namespace

PageScript make_channel_script(std::string_view channel_token)
{
    auto substitutions = name_substitutions();
    // The token goes in as a `JSON.parse('…')` expression, not as a bare literal.
    substitutions.emplace("channel_token", json_parse_expression(std::string(channel_token)));
    return render(page_script_sources::channel_object, substitutions);
}

std::vector<PageScript> make_page_scripts(PageScriptValues const& values)
{
    auto substitutions = name_substitutions();
    // These four values become `JSON.parse` expressions, while the two labels below go in as plain
    // JSON text.
    substitutions.emplace("invoke_key", json_parse_expression(values.invoke_key));
    substitutions.emplace("os_name", json_parse_expression(values.os_name));
    substitutions.emplace("fetch_command", json_parse_expression(values.fetch_command));
    substitutions.emplace("pattern", json_parse_expression(std::string(page_pattern)));
    substitutions.emplace("window_label", json_text(values.window_label));
    substitutions.emplace("webview_label", json_text(values.webview_label));
    // The placeholder becomes a statement or nothing, so with the flag off the script holds no
    // trace of it.
    substitutions.emplace(
        "freeze_prototype", values.freeze_prototype ? "Object.freeze(Object.prototype);" : "");

    std::vector<PageScript> scripts;
    // The channel script comes first because the list is in running order; it is built from its
    // own map, not from `substitutions`.
    scripts.push_back(make_channel_script(values.channel_token));
    // The order of this list is the order the page runs the scripts in, so moving an entry changes
    // what exists when a later script starts.
    for (auto const text : {
             page_script_sources::internals,
             page_script_sources::send_function,
             page_script_sources::metadata,
             page_script_sources::core_bundle,
             page_script_sources::path_family,
             page_script_sources::event_family,
             page_script_sources::drag_region,
             page_script_sources::print,
         })
        scripts.push_back(render(text, substitutions));
    return scripts;
}

} // namespace kelvary
