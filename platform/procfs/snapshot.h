// Internal interface of the kernel layer on /proc/sys, shared by its sources
// and used directly by its unit tests (which need many fixture roots in one
// executable). The program itself only sees platform/oidtree.h and
// platform/kernel.h, whose entry points fix the root at compile time.
//
// The tree below a root directory becomes the MIB:
//  - a directory is a node: CTLTYPE_NODE, format "N", CTLFLAG_RD when the
//    running user may read it; it always has a children list (empty when
//    the directory cannot be read);
//  - a regular file is a parameter: CTLTYPE_STRING, format "A", CTLFLAG_RD /
//    CTLFLAG_WR when the running user may read / write it (access_flags.h:
//    in a user namespace too, and never WR on a read-only mount); no
//    children;
//  - anything else (symbolic links, FIFOs, sockets, devices) is not listed:
//    the layer never resolves a path below the root through a link (not even
//    one put in place of a directory after the snapshot: open_beneath.h),
//    and never opens an entry that could block;
//  - names: the path below the root, each '.' inside a component written as
//    '/', components joined with '.' (directory eth0.1 gives eth0/1);
//  - OIDs: one component per level, the 1-based position of the entry among
//    its listed siblings in byte order of their names;
//  - description: the parameter's text from the kernel's documentation when
//    `doc_roots` finds it (see descriptions.h), else the empty text;
//  - label: null;
//  - at most CTL_MAXNAME (24) levels: a directory at the deepest level is
//    listed without children.
//
// sysctl() and oidtree_hashandler() resolve OIDs against the most recent
// snapshot that has not been released. Called from one thread, like the
// program: only the reading of a snapshot runs on more threads inside, all of
// them ended before take_snapshot returns.
#pragma once

#include "platform/oidtree.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace mibscope::procfs {

inline constexpr unsigned max_level = 24; // CTL_MAXNAME

// The most bytes of a parameter file's content that a read takes; a longer
// content (or one whose reads never end) fails with EFBIG.
inline constexpr std::size_t max_value_size = std::size_t{16} << 20;

// Takes a snapshot of the tree below `root`, which becomes the one OIDs are
// resolved against. Descriptions come from the documentation that
// `doc_roots` (':'-separated candidate directories, see doc_files.h) finds;
// none when it is null or empty. Up to `threads` threads read the tree (1:
// this one only); the tree is the same whatever the number. Null (errno set)
// when `root` cannot be read as a directory or memory runs out.
oidtree_list *take_snapshot(const char *root, const char *doc_roots, unsigned threads);

// The same on snapshot_threads() threads.
oidtree_list *take_snapshot(const char *root, const char *doc_roots = nullptr);

// The same without descriptions, on `threads` threads.
oidtree_list *take_snapshot(const char *root, unsigned threads);

// The number of threads take_snapshot uses by default: one per core this
// process may run on.
unsigned snapshot_threads();

// Nonzero when `name` is "oidprobe" and `root` is a directory this process
// can read.
int module_loaded(const char *root, const char *name);

// The text of the box start-up shows when module_loaded is 0: the tree at
// `root` is missing or cannot be read, and how /proc is mounted. 0 with a
// text allocated with malloc() in *text; -1 with errno set.
int missing_tree_text(const char *root, char **text);

// The node that `oid` names in the current snapshot, with the snapshot's
// root (its path, and a descriptor of the directory read); null node (errno
// ENOENT) when there is none.
struct located {
    const oidtree_object *node;
    const char *root;
    int root_fd;
};
located locate(const int *oid, std::size_t level);

// Writes the name component of the directory entry `component` (`length`
// bytes, never holding a '/') to `out`, which has room for `length` bytes:
// each '.' becomes '/', so that a dotted name keeps one '.' per level.
void component_name(const char *component, std::size_t length, char *out);

// The path of a node's file below the root: its name with '.' and '/'
// swapped. The swap is exact because a component never holds a '/'.
std::string relative_path(const oidtree_object &node);

// The file path of a node: root, '/', and its relative_path.
std::string node_path(const located &at);

// Forgets the value a size probe kept for the read that follows it (see
// sysctl() in sysctl_adapter.cpp); a new snapshot calls it.
void drop_kept_value();

// Files sysctl() has opened to read a value (a size probe or a read) so far
// in this process, for tests that check how often a value's file is opened.
std::size_t value_file_opens();

// Bytes of memory a snapshot holds (its blocks and bookkeeping).
std::size_t snapshot_bytes(const oidtree_list *list);

} // namespace mibscope::procfs
