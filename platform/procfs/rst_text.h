// Turns a piece of reStructuredText, as the kernel's documentation writes it,
// into the plain text that the list and the properties box show.
#pragma once

#include <string>
#include <string_view>

namespace mibscope::procfs {

// The plain text of `rst`: each paragraph reflowed to one line (inline markup
// may run over its line breaks, a word hyphenated at a line's end is joined,
// a tab is one blank), paragraphs separated by a blank line; list items,
// literal and indented blocks and table rows keep their lines (less the
// block's common indentation, tabs expanded to multiples of 8 so that columns
// stay aligned); a line that only looks like a list item inside a paragraph
// continues it; table borders (simple or grid), comments, labels and
// directive lines dropped, but an admonition's label kept ("Note: ...");
// footnotes moved to the end as "[1] text", their references shown as "[1]";
// inline markup (``literal``, *emphasis*, **strong**, `references`_,
// :roles:`...`, backslash escapes) reduced to its text. A paragraph that
// introduces a literal block ends in ":" instead of "::". No leading or
// trailing blank lines. Time linear in the length of `rst`.
std::string rst_to_text(std::string_view rst);

// `line` with its inline markup reduced to text (see rst_to_text).
std::string rst_inline_text(std::string_view line);

// Appends rst_inline_text(line) to `out`.
void append_inline_text(std::string &out, std::string_view line);

} // namespace mibscope::procfs
