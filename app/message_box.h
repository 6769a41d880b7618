// A message box with an OK button that ESC also closes: the boxes of the
// Configured list, the story and the copies.
#pragma once

#include <string>

namespace mibscope {

// Shows `text` (markup when `markup` is set) in a box titled `title` until the
// user closes it. Ends the program through die_boxkit() when the dialog fails.
void show_message(const char *title, const std::string &text, bool markup);

} // namespace mibscope
