// Finding a parameter by name from the main window (the '/' key).
#pragma once

#include <string>

#include "app/rows.h"

namespace mibscope {

// Looks through the whole tree in pre-order, from just after the focused node
// round to the focused node itself, for the first node whose full name
// contains `text`, ignoring ASCII case; a '.' of the text also matches a '/'
// of a name, so that a name component with a dot inside is found by either
// spelling. Expands every collapsed ancestor of the match as Navigate does
// and focuses the match's row. False, with rows and focus unchanged, when no
// name contains the text.
bool find_by_name(main_window &w, const std::string &text);

// The '/' key: asks for a part of a name in a form that starts with
// `last_text`, keeps the accepted text there and finds the next node whose
// name contains it; a message box tells when none does. An empty text,
// Cancel or ESC change nothing.
void search_by_name(main_window &w, std::string &last_text);

} // namespace mibscope
