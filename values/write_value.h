// Writing a typed text to a node: the text parsed according to the node's
// type and handed to the kernel.
#pragma once

#include <string>

#include "platform/oidtree.h"

namespace mibscope {

// The results of a write.
inline constexpr int write_done = 0;    // written
inline constexpr int write_refused = 1; // nothing written, or the kernel refused
inline constexpr int write_partial = 2; // the kernel took only part of the value,
                                        // which may have changed the parameter
inline constexpr int write_failed = -1; // a failure of its own (no memory); nothing written

// Parses `text` according to the node's type and writes it to the kernel:
// write_done, write_refused or write_partial, the last two with the reason
// in *reason. Runs out of memory with std::bad_alloc, before anything is
// written.
int write_text(const oidtree_object *node, const std::string &text, std::string *reason);

// write_text in the C shape: on write_refused and write_partial *reason
// receives a text allocated with malloc() that the caller releases;
// write_failed when an allocation failed, with no reason. `text` is never
// changed.
int write_value(const oidtree_object *node, const char *text, char **reason);

} // namespace mibscope
