#pragma once

// Every name that pages, protocols or the system can see and that carries the
// shell toolkit's name lives here, so the shell, the bridge and the page scripts
// can never disagree on a spelling. The page scripts get these texts written in
// when they are embedded at build time.

#include <string_view>

namespace kelvary::names {

inline constexpr std::string_view toolkit = "casement";

// The custom scheme that serves the embedded assets, and its base URL.
inline constexpr std::string_view app_scheme = "casement";
inline constexpr std::string_view app_base_url = "casement://localhost";

// The bridge transport: the request scheme and the script-message channel.
inline constexpr std::string_view bridge_scheme = "ipc";
inline constexpr std::string_view message_channel = "ipc";

// Content-security-policy nonce placeholders in served HTML.
inline constexpr std::string_view script_nonce_placeholder = "__CASEMENT_SCRIPT_NONCE__";
inline constexpr std::string_view style_nonce_placeholder = "__CASEMENT_STYLE_NONCE__";

// Invoke protocol headers.
inline constexpr std::string_view callback_header = "Casement-Callback";
inline constexpr std::string_view error_header = "Casement-Error";
inline constexpr std::string_view invoke_key_header = "Casement-Invoke-Key";
inline constexpr std::string_view response_status_header = "Casement-Response";
inline constexpr std::string_view channel_id_header = "Casement-Channel-Id";

// Page globals.
inline constexpr std::string_view internals_object = "__CASEMENT_INTERNALS__";
inline constexpr std::string_view presence_flag = "isCasement";
inline constexpr std::string_view event_internals_object = "__CASEMENT_EVENT_PLUGIN_INTERNALS__";
inline constexpr std::string_view pattern_member = "__CASEMENT_PATTERN__";
inline constexpr std::string_view invoke_key_member = "__CASEMENT_INVOKE_KEY__";
inline constexpr std::string_view to_bridge_method = "__CASEMENT_TO_IPC_KEY__";
// Where the web process hands each new document its own sender function, which
// the channel object takes and removes before any page script runs.
inline constexpr std::string_view document_sender = "__CASEMENT_DOCUMENT_SENDER__";
inline constexpr std::string_view drag_region_attribute = "data-casement-drag-region";

// The channel family and its one command.
inline constexpr std::string_view channel_family = "__CASEMENT_CHAN__";
inline constexpr std::string_view channel_fetch_command = "plugin:__CASEMENT_CHAN__|fetch";

// Thread and fatal-report texts.
// Thread names are at most 15 bytes on Linux; this one reads "make description".
inline constexpr std::string_view builder_thread_name = "casement-mkdesc";
inline constexpr std::string_view builder_failed_message
    = "casement: the generated application description failed during its creation";
inline constexpr std::string_view run_failed_message = "casement: error while running the application";

// The menu identifiers the shell looks up when it installs the menu bar.
inline constexpr std::string_view windows_menu_id = "__CASEMENT_WINDOW_MENU__";
inline constexpr std::string_view help_menu_id = "__CASEMENT_HELP_MENU__";

} // namespace kelvary::names
