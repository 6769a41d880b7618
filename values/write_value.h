// Writing a typed text to a node: the text parsed according to the node's
// type and handed to the kernel.
#pragma once

#include "platform/oidtree.h"

namespace mibscope {

// Parses `text` according to the node's type and writes it to the kernel.
// 0: written. 1: nothing written, or the kernel refused; write_partial: the
// kernel took only part of the value, which may have changed the parameter;
// on both, *reason receives a text allocated with malloc() that the caller
// releases. -1: an allocation failed; nothing written, no reason. `text` is
// never changed.
inline constexpr int write_partial = 2;
int write_value(const oidtree_object *node, const char *text, char **reason);

} // namespace mibscope
