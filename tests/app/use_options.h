// Sets the program's options for a test, as the command line's reading would.
#pragma once

#include "app/options.h"

namespace app_test {

// The defaults, changed by `change`.
template <class Change> void use_options(Change change) {
    mibscope::options o = mibscope::default_options();
    change(o);
    mibscope::set_options(o);
}

} // namespace app_test
