#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvary {

// Scripts asked to run in a web view before it has a page to run them in. The
// list exists from the web view's creation until its first navigation commits;
// the scripts kept until then run at that moment, in the order they were asked
// for, and from then on every script runs at once. Evaluation may be asked for
// while a navigation commits, so the list is guarded by a lock.
class PendingEvaluations {
public:
    // Keeps the script when the list still exists and says so; false means the
    // caller must run it now, and the script was left untouched for it.
    [[nodiscard]] bool defer(std::string&& script);

    // The first commit: hands back the kept scripts and drops the list for
    // good. Later calls hand back nothing.
    [[nodiscard]] std::vector<std::string> take_at_commit();

    [[nodiscard]] bool exists() const;

private:
    mutable std::mutex m_mutex;
    std::optional<std::vector<std::string>> m_scripts {std::vector<std::string> {}};
};

} // namespace kelvary
