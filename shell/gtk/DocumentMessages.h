#pragma once

// What the web process extension and the page bridge attachment say to each
// other. Every text a page posts reaches the shell with the document that
// posted it: the address that document was loaded from and whether it is the
// top-level document. The answer, a script, goes back to that document only,
// and is dropped when it is no longer its frame's document.

#include <cstddef>

namespace kelvary::document_messages {

// A page's message: the text, the document's address and whether the document
// is the top-level one ("(ssb)").
inline constexpr char const* posted = "kelvary-document-message";
inline constexpr char const* posted_parameters = "(ssb)";

// The reply to a posted message: the script that document is to run ("s").
// A message the shell does not answer gets no reply.
inline constexpr char const* answer_parameters = "s";

// The file name of the extension module in its folder.
inline constexpr char const* module_file = "libkelvary-document-sender.so";

} // namespace kelvary::document_messages
