// Gives the nodes of a snapshot their descriptions from the kernel's own
// documentation, when a documentation tree is installed.
#pragma once

#include "platform/oidtree.h"
#include "platform/procfs/arena.h"
#include "platform/procfs/doc_index.h"

#include <string>
#include <string_view>
#include <vector>

namespace mibscope::procfs {

// The index of the documentation that `roots` (see find_documentation) finds
// for `release`, built from the documents about the top-level directories
// `tops` only (admin-guide/sysctl/<top>.rst; networking/*sysctl*.rst for net).
// Empty when no documentation is installed.
doc_index load_doc_index(std::string_view roots, std::string_view release,
                         const std::vector<std::string_view> &tops);

// Points the description of every node below `top` that `index` documents at
// a copy of its text in `mem`; the others keep theirs.
void attach_descriptions(oidtree_list *top, const doc_index &index, arena &mem);

// Both of the above for the running kernel's release; nothing when `roots` is
// empty or finds no documentation.
void describe_tree(oidtree_list *top, std::string_view roots, arena &mem);

} // namespace mibscope::procfs
