#pragma once

#include <string_view>
#include <vector>

namespace kelvary {

// The text of every inline script of an HTML document, in document order: the
// exact characters between the closing ">" of a <script> start tag without a
// "src" attribute and the matching "</script". Tags inside comments and inside
// elements whose content is plain text (such as <title> or <style>) are not
// scripts and are skipped, as a browser would.
[[nodiscard]] std::vector<std::string_view> find_inline_scripts(std::string_view html);

} // namespace kelvary
