#include "platform/procfs/access_flags.h"

#include "platform/kernel.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace mibscope::procfs {

credentials running_user() {
    credentials user{geteuid(), getegid(), {}};
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        user.groups.resize(static_cast<std::size_t>(count));
        const int got = getgroups(count, user.groups.data());
        user.groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    return user;
}

uint32_t access_flags(mode_t mode, uid_t owner, gid_t group, const credentials &user) {
    // The permission bits of the user's class, shifted to the "other" place.
    mode_t bits;
    if (user.uid == 0 || user.uid == owner)
        bits = mode >> 6;
    else if (user.gid == group ||
             std::find(user.groups.begin(), user.groups.end(), group) != user.groups.end())
        bits = mode >> 3;
    else
        bits = mode;
    uint32_t flags = (bits & S_IROTH) != 0 ? CTLFLAG_RD : 0;
    if (!S_ISDIR(mode) && (bits & S_IWOTH) != 0)
        flags |= CTLFLAG_WR;
    return flags;
}

} // namespace mibscope::procfs
