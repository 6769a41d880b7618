// Assigning a new value to the focused node.
#pragma once

#include <cstdint>

#include "platform/oidtree.h"

namespace mibscope {

// Refuses a node that cannot be written, or asks for a new value in a form,
// writes it and reports the outcome. True when the kernel took the value,
// wholly or in part: the node's value may have changed, and whatever shows
// it is read anew.
bool set_value(oidtree_object *const *row_nodes, int32_t focus);

} // namespace mibscope
