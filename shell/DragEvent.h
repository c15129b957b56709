#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvary {

// What the shell raises, as a window event, for a drag over a web view whose
// drop handler is installed. Pages never see these drags themselves.
enum class DragEventKind { Enter, Over, Drop, Leave };

struct DragPosition {
    // Whole points from the web view's top left corner, y growing downwards.
    int x {0};
    int y {0};
    bool operator==(DragPosition const&) const = default;
};

struct DragEvent {
    DragEventKind kind {DragEventKind::Enter};
    // The dragged file-system paths: enter and drop only.
    std::vector<std::string> paths;
    // Enter, over and drop only.
    std::optional<DragPosition> position;
};

// A pointer position in fractional points, cut to whole points towards zero.
[[nodiscard]] inline DragPosition drag_position(double x, double y)
{
    return {static_cast<int>(x), static_cast<int>(y)};
}

} // namespace kelvary
