#pragma once

#include <string>

namespace kelvary {

// What a bridge endpoint needs from the web view it serves, on the main
// thread: running a script in the top-level document and knowing which page
// that document is.
class BridgePlatform {
public:
    virtual ~BridgePlatform() = default;

    // Runs the script in the top-level document, or once the first page has
    // committed if none has yet. A failure to run it is ignored: the page may
    // have gone in the meantime.
    virtual void evaluate_script(std::string script) = 0;

    // The address of the document that committed last, empty before the first
    // commit. It names the page whose scripts are running, which an address
    // that is only loading does not.
    [[nodiscard]] virtual std::string const& committed_url() const = 0;
};

} // namespace kelvary
