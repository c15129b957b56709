/*
 * Builds the page script for a back or forward button event, then decides afterwards whether to
 * move in the history. The shell runs the script from extra_button_script and passes its boolean
 * result to history_step_after as not_cancelled. The two functions share no state.
 */
#include "ExtraMouseButton.h"

#include <algorithm>

namespace kelvary {

namespace {

char const* boolean(bool value)
{
    return value ? "true" : "false";
}

} // namespace

std::string extra_button_script(ExtraButtonEvent const& event)
{
    // A pointer left of or above the web view is clamped to 0, and the screen position adds the
    // clamped value: x = -7 with window_screen_x = 100 gives clientX 0 and screenX 100.
    auto const x = std::to_string(std::max(event.x, 0));
    auto const y = std::to_string(std::max(event.y, 0));
    auto const screen_x = std::to_string(event.window_screen_x + std::max(event.x, 0));
    auto const screen_y = std::to_string(event.window_screen_y + std::max(event.y, 0));
    auto const name = event.action == ExtraButtonAction::Press ? "mousedown" : "mouseup";

    // The constructor leaves x, y, pageX, pageY, layerX and layerY to be worked
    // out from the client position and the scrolling; the shell's event states
    // them, so they become the event's own read-only values.
    std::string script = "(function () {\n";
    script += "    const x = " + x + ", y = " + y + ";\n";
    // elementFromPoint returns null outside the visible area, so the root element and then the
    // document itself become the target.
    script += "    const target = document.elementFromPoint(x, y) || document.documentElement || document;\n";
    script += "    const event = new MouseEvent(\"" + std::string(name) + "\", {\n";
    script += "        view: window, button: " + std::to_string(event.button)
        + ", buttons: " + std::to_string(event.buttons) + ",\n";
    script += "        clientX: x, clientY: y, screenX: " + screen_x + ", screenY: " + screen_y + ",\n";
    script += "        bubbles: true, cancelable: true, composed: true, detail: "
        + std::to_string(event.click_count) + ",\n";
    script += std::string("        ctrlKey: ") + boolean(event.control)
        + ", metaKey: " + boolean(event.command) + ", shiftKey: " + boolean(event.shift)
        + ", altKey: " + boolean(event.option) + ",\n";
    script += "    });\n";
    script += "    for (const [name, value] of [[\"x\", x], [\"pageX\", x], [\"layerX\", x], [\"y\", y], "
              "[\"pageY\", y], [\"layerY\", y]]) {\n";
    script += "        Object.defineProperty(event, name, { value, enumerable: true });\n";
    script += "    }\n";
    script += "    event.cancelBubble = false;\n";
    script += "    return target.dispatchEvent(event);\n";
    script += "})();\n";
    return script;
}

HistoryStep history_step_after(ExtraButtonEvent const& event, bool not_cancelled)
{
    // A press never moves in the history, and neither does a release that a listener cancelled.
    if (event.action != ExtraButtonAction::Release || !not_cancelled)
        return HistoryStep::Stay;
    // Any button other than back_button counts as forward.
    return event.button == back_button ? HistoryStep::Back : HistoryStep::Forward;
}

} // namespace kelvary
