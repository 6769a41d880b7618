// The main window: the menu of nodes and its loop.
#pragma once

#include "app/rows.h"

namespace mibscope {

// Runs the menu loop until ESC or Quit, then shuts down (ends the dialog
// library, closes the rows and gives back the tree) and returns exit status 0.
int run_main_window(main_window &w);

} // namespace mibscope
