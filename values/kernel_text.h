// Texts from the kernel (names, descriptions, formats, values) put into a
// dialog's text so that they show as they are, whatever bytes they hold.
#pragma once

#include <string>
#include <string_view>

namespace mibscope {

// For a dialog with markup on: each '\' written as "\Z\", which the dialog
// library draws as one backslash, so that no part of the text reads as
// markup (a value holding \Zb shows \Zb, not bold).
std::string markup_literal(std::string_view text);

// A name, which stands on one line: each control character written in caret
// notation (a newline as ^J, DEL as ^?), so that the name never breaks its
// line; with `markup`, then written as markup_literal.
std::string visible_name(std::string_view name, bool markup);

} // namespace mibscope
