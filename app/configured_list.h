// The Configured list (the `c` key): every parameter the boot configuration
// names, its configured value beside its running value, and the lines and
// files the boot cannot use. Read anew each time it opens; nothing is
// written.
#pragma once

#include "app/rows.h"

namespace mibscope {

// Reads the boot configuration and the running values it names, and shows
// the list until the user goes back or goes to a row's parameter, which is
// then focused in the tree (its collapsed ancestors expanded as Navigate
// would). True when the focus moved.
bool show_configured(main_window &w);

} // namespace mibscope
