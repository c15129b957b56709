#pragma once

#include <string>
#include <string_view>

namespace kelvary {

// What a page asks to capture.
struct MediaCaptureDevices {
    bool camera {false};
    bool microphone {false};
    bool screen {false};
};

// The question the user is asked when a page other than the service's wants
// to capture, e.g. "https://a.example wants to use your camera and
// microphone." A page whose origin cannot be told is "This page".
[[nodiscard]] std::string media_capture_question(std::string_view origin, MediaCaptureDevices);

} // namespace kelvary
