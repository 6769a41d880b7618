// The filter ('\' and F4): every parameter of the whole tree whose name
// matches a pattern, listed with its value beside the tree.
#pragma once

#include <string>

#include "app/rows.h"

namespace mibscope {

// What the filter keeps from one use to the next: the last text asked for.
struct filter_state {
    std::string last_text;
};

// Asks for a pattern (app/name_pattern.h) in a form that starts with the last
// text: [Names] looks in full names, [Descriptions] in names and
// descriptions. Lists every matching parameter (a node without children) in
// tree order with its value, read once as the list opens; a message box
// tells when none matches. Going to a row of the list focuses its node in
// the tree, expanding its ancestors as Navigate does, and returns true. An
// empty text, ESC in the form or in the list change nothing and return false.
bool filter_parameters(main_window &w, filter_state &state);

} // namespace mibscope
