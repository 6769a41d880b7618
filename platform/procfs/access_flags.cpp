#include "platform/procfs/access_flags.h"

#include "platform/kernel.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace mibscope::procfs {
namespace {

std::unique_ptr<credentials> &injected() {
    static std::unique_ptr<credentials> user;
    return user;
}

// The whole (small) content of a /proc file; empty when it cannot be read.
std::string read_small_file(const char *path) {
    std::string text;
    if (FILE *f = std::fopen(path, "re")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The number a /proc file holds, or `fallback` when it holds none.
unsigned long read_number(const char *path, unsigned long fallback) {
    unsigned long value;
    std::istringstream in(read_small_file(path));
    return in >> value ? value : fallback;
}

constexpr unsigned cap_sys_resource = 24;

// Whether the effective capabilities of a /proc/<pid>/status text hold `cap`.
bool has_capability(const std::string &status, unsigned cap) {
    const std::size_t at = status.find("\nCapEff:");
    if (at == std::string::npos)
        return false;
    unsigned long long bits = 0;
    std::istringstream in(status.substr(at + 8, 40));
    return in >> std::hex >> bits && ((bits >> cap) & 1) != 0;
}

} // namespace

uid_map_facts read_uid_map(const std::string &uid_map, uid_t uid) {
    // Each line: first id inside, first id outside, count. A file that cannot
    // be read (no /proc) says nothing: the initial namespace is assumed.
    std::istringstream in(uid_map);
    unsigned long inside, outside, count;
    bool any = false;
    bool identity_of_all = false;
    bool global_root = false;
    while (in >> inside >> outside >> count) {
        any = true;
        if (inside == 0 && outside == 0 && count == 4294967295ul)
            identity_of_all = true;
        if (uid >= inside && uid - inside < count)
            global_root = outside + (uid - inside) == 0;
    }
    if (!any)
        return {true, uid == 0};
    return {identity_of_all, global_root};
}

credentials running_user() {
    if (const std::unique_ptr<credentials> &user = injected())
        return *user;
    credentials user{geteuid(), getegid(), {}};
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        user.groups.resize(static_cast<std::size_t>(count));
        const int got = getgroups(count, user.groups.data());
        user.groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    const uid_map_facts facts = read_uid_map(read_small_file("/proc/self/uid_map"), user.uid);
    user.root = facts.global_root;
    user.user_namespace = !facts.initial;
    user.overflow_uid = static_cast<uid_t>(read_number("/proc/sys/kernel/overflowuid", 65534));
    user.overflow_gid = static_cast<gid_t>(read_number("/proc/sys/kernel/overflowgid", 65534));
    user.resource_admin = has_capability(read_small_file("/proc/self/status"), cap_sys_resource);
    return user;
}

void use_credentials(const credentials *user) {
    injected() = user != nullptr ? std::make_unique<credentials>(*user) : nullptr;
}

uint32_t access_flags(mode_t mode, uid_t owner, gid_t group, const credentials &user,
                      bool read_only_mount, bool ucount) {
    // In a user namespace an unmapped owner or group is nobody the user is.
    const bool owner_mapped = !user.user_namespace || owner != user.overflow_uid;
    const bool group_mapped = !user.user_namespace || group != user.overflow_gid;
    // The permission bits of the user's class, shifted to the "other" place.
    mode_t bits;
    if (user.root || (ucount && user.resource_admin) || (owner_mapped && user.uid == owner))
        bits = mode >> 6;
    else if (group_mapped && (user.gid == group || std::find(user.groups.begin(), user.groups.end(),
                                                             group) != user.groups.end()))
        bits = mode >> 3;
    else
        bits = mode;
    uint32_t flags = (bits & S_IROTH) != 0 ? CTLFLAG_RD : 0;
    if (!S_ISDIR(mode) && !read_only_mount && (bits & S_IWOTH) != 0)
        flags |= CTLFLAG_WR;
    return flags;
}

} // namespace mibscope::procfs
