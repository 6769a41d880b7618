// Turns a piece of reStructuredText, as the kernel's documentation writes it,
// into the plain text that the list and the properties box show.
#pragma once

#include <string>
#include <string_view>

namespace mibscope::procfs {

// The plain text of `rst`: each paragraph reflowed to one line, paragraphs
// separated by a blank line; list items, literal and indented blocks and table
// rows keep their lines (less the block's common indentation); table borders,
// comments, labels and directive lines dropped; inline markup (``literal``,
// *emphasis*, **strong**, `references`_, :roles:`...`, backslash escapes)
// reduced to its text. A paragraph that introduces a literal block ends in
// ":" instead of "::". Tabs count to the next multiple of 8. No leading or
// trailing blank lines.
std::string rst_to_text(std::string_view rst);

// `line` with its inline markup reduced to text (see rst_to_text).
std::string rst_inline_text(std::string_view line);

// Appends rst_inline_text(line) to `out`.
void append_inline_text(std::string &out, std::string_view line);

} // namespace mibscope::procfs
