// The main window: the menu of nodes and its loop.
#pragma once

#include "app/rows.h"

namespace mibscope {

// Runs the menu loop until ESC or Quit and returns exit status 0. The caller
// ends the dialog library and closes the rows.
int run_main_window(main_window &w);

} // namespace mibscope
