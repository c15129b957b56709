#pragma once

#include <string>

namespace kelvary {

// The back and forward buttons of a mouse. The web view never sees them:
// the shell turns each press and release into a synthetic "mousedown" or
// "mouseup" in the page, and a release that no listener cancelled goes back or
// forward in the page's history.

enum class ExtraButtonAction { Press, Release };

// Button numbers as pages know them (MouseEvent.button).
inline constexpr int back_button = 3;
inline constexpr int forward_button = 4;

struct ExtraButtonEvent {
    ExtraButtonAction action {ExtraButtonAction::Press};
    // `back_button` or `forward_button`.
    int button {back_button};
    // The mouse buttons held down as the system reports them, bit n for
    // button n (0 the main button, 1 the secondary, 2 the middle, 3 back,
    // 4 forward).
    unsigned buttons {0};
    // The pointer in the web view, in whole points from its top left corner.
    int x {0};
    int y {0};
    // The window's top left corner on the screen.
    int window_screen_x {0};
    int window_screen_y {0};
    int click_count {1};
    bool control {false};
    bool command {false};
    bool shift {false};
    bool option {false};
};

// A script that dispatches the synthetic event on the element at the pointer
// (the document's root element when there is none) and evaluates to true when
// no listener cancelled it.
[[nodiscard]] std::string extra_button_script(ExtraButtonEvent const&);

enum class HistoryStep { Stay, Back, Forward };

// What follows the dispatch: only a release that was not cancelled moves in
// the history.
[[nodiscard]] HistoryStep history_step_after(ExtraButtonEvent const&, bool not_cancelled);

} // namespace kelvary
