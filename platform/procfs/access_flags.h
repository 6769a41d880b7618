// CTLFLAG_RD and CTLFLAG_WR of an entry as the user running the program may
// use it, from the mode, owner and group that the snapshot's stat gives and
// whether the entry's mount is read-only.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mibscope::procfs {

// Who is asking: the effective user and group and the supplementary groups,
// as this process's user namespace numbers them, and what that namespace
// tells of them.
struct credentials {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    // The user is the initial namespace's root, whom /proc/sys grants the
    // owner bits of every entry. Inside a user namespace uid 0 is that root
    // only when the namespace maps it to the initial root (unshare -r run by
    // root); run by anyone else it is an ordinary user to /proc/sys.
    bool root = false;
    // Inside a user namespace (any but the initial one), an owner or group
    // that the namespace does not map shows as the overflow id (65534,
    // nobody): such an entry belongs to no one the user can be, and the user
    // falls in the "other" class for it.
    bool user_namespace = false;
    uid_t overflow_uid = 65534;
    gid_t overflow_gid = 65534;
    // The process holds CAP_SYS_RESOURCE in its user namespace (root, or
    // uid 0 of a namespace of its own): the kernel grants it the owner bits
    // of that namespace's limits below user/, whoever owns them.
    bool resource_admin = false;
};

// What a user namespace's uid_map (/proc/self/uid_map) tells of `uid`.
struct uid_map_facts {
    bool initial;     // the identity map of every id: the initial namespace
    bool global_root; // `uid` maps to the initial namespace's root
};
uid_map_facts read_uid_map(const std::string &uid_map, uid_t uid);

// The running process's credentials, asked of the system once per call:
// getresuid and the groups, /proc/self/uid_map and the kernel's overflow ids.
// Tests may set the credentials the snapshots use instead (use_credentials).
credentials running_user();

// From now on running_user() gives `*user` (copied); null gives the running
// process's own again. For tests of namespaces the process is not in.
void use_credentials(const credentials *user);

// RD when `user` may read the entry, WR when it may write it (never for a
// directory, which is no writable parameter, and never on a read-only mount).
// Root gets the owner bits, whoever owns the entry: /proc/sys grants root no
// more than them; so does a user namespace's limit below user/ (`ucount`) to
// a resource_admin. Anyone else gets the owner, group or other bits,
// whichever class they fall in.
uint32_t access_flags(mode_t mode, uid_t owner, gid_t group, const credentials &user,
                      bool read_only_mount = false, bool ucount = false);

} // namespace mibscope::procfs
