#pragma once

// The texts of the bridge/scripts/*.js files, embedded at build time into a
// generated source file. They still hold their __TEMPLATE_name__ placeholders;
// `make_page_scripts` fills them in.

#include <string_view>

namespace kelvary::page_script_sources {

extern std::string_view const channel_object;
extern std::string_view const internals;
extern std::string_view const send_function;
extern std::string_view const metadata;
extern std::string_view const core_bundle;
extern std::string_view const path_family;
extern std::string_view const event_family;
extern std::string_view const drag_region;
extern std::string_view const print;

} // namespace kelvary::page_script_sources
