#include "shell/MediaCaptureQuestion.h"

namespace kelvary {

std::string media_capture_question(std::string_view origin, MediaCaptureDevices devices)
{
    // Screen sharing is named on its own: it shows everything on the screen,
    // which matters more to the user than any device that may come with it.
    std::string_view what;
    if (devices.screen)
        what = "share your screen";
    else if (devices.camera && devices.microphone)
        what = "use your camera and microphone";
    else if (devices.camera)
        what = "use your camera";
    else
        what = "use your microphone";
    std::string question {origin.empty() || origin == "null" ? std::string_view("This page") : origin};
    question += " wants to ";
    question += what;
    question += '.';
    return question;
}

} // namespace kelvary
