// Writing a typed text to a node: the text parsed according to the node's
// type and handed to the kernel.
#pragma once

#include "platform/oidtree.h"

namespace mibscope {

// Parses `text` according to the node's type and writes it to the kernel.
// 0: written. 1: nothing written, or the kernel refused; *reason receives a
// text allocated with malloc() that the caller releases. -1: an allocation
// failed; nothing written, no reason. `text` is never changed.
int write_value(const oidtree_object *node, const char *text, char **reason);

} // namespace mibscope
