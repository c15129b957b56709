#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/DragEvent.h"

namespace kelvary {

// One drag over a web view, from enter to drop or leave, as the shell raises
// it. The platform reports the pointer as it moves and, once it has read
// them, the dragged paths; the sequence builds the events and hands them on
// in order. Events wait until the paths are known, so that enter and drop
// carry them. Main thread only.
class DragSequence {
public:
    using Sink = std::function<void(DragEvent)>;

    explicit DragSequence(Sink raise);

    void enter(double x, double y);
    void over(double x, double y);
    // Returns whether the platform may finish the drop now. Otherwise the drop
    // waits for the paths, since the source may stop offering its data once
    // the drop is finished, and `paths_read()` says when.
    [[nodiscard]] bool drop(double x, double y);
    // The pointer left. A drag that dropped first gets no leave event: the
    // platform reports the pointer leaving after a drop as well. Returns
    // whether the drag is over; one whose paths are still being read is not,
    // as its events are still waiting.
    [[nodiscard]] bool leave();

    // The dragged paths, empty for a drag without files. Only the first report
    // counts. Returns whether a drop was waiting for them and may be finished
    // now.
    [[nodiscard]] bool paths_read(std::vector<std::string> paths);

    [[nodiscard]] bool has_dropped() const { return m_dropped; }
    // A drop that the platform has not finished yet.
    [[nodiscard]] bool drop_waiting() const { return m_drop_waiting; }

private:
    void queue(DragEvent);
    void flush();

    Sink m_raise;
    std::optional<std::vector<std::string>> m_paths;
    std::vector<DragEvent> m_waiting;
    bool m_dropped {false};
    bool m_drop_waiting {false};
};

} // namespace kelvary
