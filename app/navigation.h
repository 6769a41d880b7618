// Expanding and collapsing subtrees of the main window in place.
#pragma once

#include <cstdint>

#include "app/rows.h"

namespace mibscope {

// Expands or collapses the focused row's subtree; a leaf is left as it is.
void toggle_subtree(main_window &w);

// Expands the subtree of shown row `row` when it is collapsed and has
// children; otherwise changes nothing. The focus stays where it is.
void expand_row(main_window &w, int32_t row);

} // namespace mibscope
