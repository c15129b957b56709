#include "bridge/Answer.h"

namespace kelvary {

// Dumps compactly and replaces invalid UTF-8 instead of throwing.
std::string to_json_text(nlohmann::json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace kelvary
