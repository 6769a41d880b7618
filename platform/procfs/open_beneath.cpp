// Path resolution below the root: openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it (Linux 5.6 and later), else a
// walk that opens one component at a time with O_NOFOLLOW.
#include "platform/procfs/open_beneath.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mibscope::procfs {
namespace {

// Closes a descriptor on every path out of a scope, keeping errno.
struct fd_holder {
    int fd;
    ~fd_holder() {
        if (fd >= 0) {
            const int err = errno;
            close(fd);
            errno = err;
        }
    }
};

// -1 with errno ENOSYS when the kernel (or a seccomp filter) lacks openat2.
int open_with_openat2(int dirfd, const std::string &relative, int flags) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long fd;
    do
        fd = syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EAGAIN);
    return static_cast<int>(fd);
#else
    (void)dirfd;
    (void)relative;
    (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

// Each directory on the way opened with O_NOFOLLOW relative to the one
// before it; the last component opened with `flags` and O_NOFOLLOW.
int open_by_walk(int dirfd, const std::string &relative, int flags) {
    fd_holder dir{-1};
    int at = dirfd;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const std::string component = relative.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") {
            errno = ENOENT;
            return -1;
        }
        if (slash == std::string::npos)
            return openat(at, component.c_str(), flags | O_NOFOLLOW);
        // O_PATH needs no read permission, only the search permission a
        // path lookup needs anyway; with O_NOFOLLOW a link is opened as
        // itself, and refused here.
        const int next = openat(at, component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return -1;
        fd_holder previous{dir.fd};
        dir.fd = next;
        struct stat st;
        if (fstat(next, &st) != 0)
            return -1;
        if (!S_ISDIR(st.st_mode)) {
            errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            return -1;
        }
        at = next;
        start = slash + 1;
    }
}

} // namespace

int open_beneath(const char *root, const std::string &relative, int flags, resolver how) {
    const int rootfd = open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootfd < 0)
        return -1;
    fd_holder root_holder{rootfd};
    return open_beneath(rootfd, relative, flags, how);
}

int open_beneath(int rootfd, const std::string &relative, int flags, resolver how) {
    if (how == resolver::automatic) {
        const int fd = open_with_openat2(rootfd, relative, flags);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return fd;
    }
    return open_by_walk(rootfd, relative, flags);
}

} // namespace mibscope::procfs
