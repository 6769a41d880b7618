// CTLFLAG_RD and CTLFLAG_WR of an entry as the user running the program may
// use it, from the mode, owner and group that the snapshot's stat gives.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace mibscope::procfs {

// Who is asking: the effective user and group and the supplementary groups.
struct credentials {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// The running process's credentials, asked of the system once per call.
credentials running_user();

// RD when `user` may read the entry, WR when it may write it (never for a
// directory, which is no writable parameter). Root gets the owner bits,
// whoever owns the entry: /proc/sys grants root no more than them. Anyone
// else gets the owner, group or other bits, whichever class they fall in.
uint32_t access_flags(mode_t mode, uid_t owner, gid_t group, const credentials &user);

} // namespace mibscope::procfs
