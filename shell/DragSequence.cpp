/*
 * Turns the platform's drag reports into window events, holding each in a queue until the dragged
 * paths arrive and then raising them in order, with the paths copied into enter and drop. drop and
 * paths_read share the waiting-drop flag, so whichever of them sees the paths known reports that
 * the platform may finish the drop.
 */
#include "shell/DragSequence.h"

#include <utility>

namespace kelvary {

namespace {

DragEvent event_at(DragEventKind kind, double x, double y)
{
    DragEvent event;
    event.kind = kind;
    event.position = drag_position(x, y);
    return event;
}

} // namespace

DragSequence::DragSequence(Sink raise)
    : m_raise(std::move(raise))
{ }

void DragSequence::enter(double x, double y)
{
    queue(event_at(DragEventKind::Enter, x, y));
}

void DragSequence::over(double x, double y)
{
    queue(event_at(DragEventKind::Over, x, y));
}

bool DragSequence::drop(double x, double y)
{
    m_dropped = true;
    m_drop_waiting = true;
    queue(event_at(DragEventKind::Drop, x, y));
    if (!m_paths)
        return false;
    m_drop_waiting = false;
    return true;
}

bool DragSequence::leave()
{
    if (!m_dropped) {
        DragEvent leave;
        leave.kind = DragEventKind::Leave;
        queue(std::move(leave));
    }
    return m_paths.has_value();
}

bool DragSequence::paths_read(std::vector<std::string> paths)
{
    // A second report is ignored and leaves any waiting drop as it is.
    if (m_paths)
        return false;
    m_paths = std::move(paths);
    flush();
    return std::exchange(m_drop_waiting, false);
}

void DragSequence::queue(DragEvent event)
{
    m_waiting.push_back(std::move(event));
    flush();
}

void DragSequence::flush()
{
    if (!m_paths)
        return;
    // Moved out before raising, so a sink that queues again appends to a fresh list rather than
    // the one being walked; clear makes the moved-from vector surely empty.
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& event : waiting) {
        if (event.kind == DragEventKind::Enter || event.kind == DragEventKind::Drop)
            event.paths = *m_paths;
        if (m_raise)
            m_raise(std::move(event));
    }
}

} // namespace kelvary
