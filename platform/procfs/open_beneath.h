// Opening a file below a root directory without following any link on the
// way, so that an entry replaced by a link after the snapshot can never lead
// a read or a write out of the tree.
#pragma once

#include <string>

namespace mibscope::procfs {

enum class resolver {
    automatic, // openat2 where the kernel has it, the walk otherwise
    walk_only, // the component-by-component walk (for tests of the fallback)
};

// Opens `relative` (components separated by '/', no "." or ".." among them)
// below the directory `root`, with open(2) flags `flags`. No component is
// resolved through a symbolic link: one that is a link fails with ELOOP.
// Returns the descriptor, or -1 with errno set.
int open_beneath(const char *root, const std::string &relative, int flags,
                 resolver how = resolver::automatic);

// The same below the directory open as `rootfd` (left open).
int open_beneath(int rootfd, const std::string &relative, int flags,
                 resolver how = resolver::automatic);

} // namespace mibscope::procfs
