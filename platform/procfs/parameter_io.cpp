// sysctl() on /proc/sys: a parameter's value is the content of its file,
// read and written the moment it is asked for. /proc files report size 0, so
// a size probe has to read the file; what it read is kept for the read of the
// same node that follows at once, so that the program's probe-then-read of a
// value costs one open and one read. A probe fails only when the node no
// longer names a parameter file; when the file is there but its read fails
// (the kernel refuses it, or the value is beyond the size cap), the probe
// gives a nominal size and keeps the error, and the read that follows fails
// with it: the kernel's reason belongs to the read.
#include "platform/kernel.h"
#include "platform/procfs/open_beneath.h"
#include "platform/procfs/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mibscope {
namespace {

std::size_t opens = 0; // files opened to read a value

// The value a size probe read, and the node of the file it was read from.
// Any call of sysctl() takes it out, and only a read of that very node uses
// it; a new snapshot drops it, so that a node of a released snapshot whose
// memory a later one reuses never matches.
struct kept_value {
    const oidtree_object *node = nullptr; // null: nothing kept
    std::string content;                  // less the trailing newline
    int error = 0;                        // nonzero: the read failed with it
};

// The size a probe reports for a value whose read failed: room for the NUL.
constexpr std::size_t nominal_size = 1;

// Whether a failed open or read of a parameter's file means that the node
// no longer names a parameter file (removed, replaced by a directory or a
// special file), which is the probe's own failure. A link on the way (ELOOP)
// is a reason the read gives: nothing is opened through it.
bool parameter_gone(int err) {
    return err == ENOENT || err == ENOTDIR || err == EISDIR;
}
kept_value kept;

struct fd_closer {
    int fd;
    ~fd_closer() {
        if (fd >= 0)
            close(fd);
    }
};

// Opens the file of a parameter node, every component below the root
// resolved without following a link (a link anywhere on the way: ELOOP).
// O_NONBLOCK: an entry replaced by a FIFO never hangs the caller. Returns the
// descriptor and the file's status, or -1 with errno set; an entry that is no
// longer a regular file (a directory aside, which open or read report
// themselves as EISDIR) is gone as far as the snapshot is concerned: ENOENT.
int open_parameter(const procfs::located &at, int flags, struct stat &st) {
    const int fd = procfs::open_beneath(at.root_fd, procfs::relative_path(*at.node),
                                        flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// One read of up to `size` bytes from offset 0, repeated when a signal cut
// it short before anything was read.
ssize_t read_from_start(int fd, char *buffer, std::size_t size) {
    ssize_t n;
    do
        n = pread(fd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
}

// The whole content of the file, read in one go from offset 0. /proc/sys
// handlers produce their value in a single read and answer a further read at
// a later offset with nothing (or only the rest of a string), so a read that
// fills the buffer is repeated from offset 0 with a larger one. /proc files
// report size 0, so the size is found by reading. Content beyond
// procfs::max_value_size fails with EFBIG: a file whose reads never end costs
// at most that much.
int read_content(const procfs::located &at, std::string &content) {
    ++opens;
    struct stat st;
    const int fd = open_parameter(at, O_RDONLY, st);
    if (fd < 0)
        return -1;
    fd_closer closer{fd};
    // Most values fit one page: read into the stack, copied once.
    char page[4096];
    const ssize_t first = read_from_start(fd, page, sizeof page);
    if (first < 0)
        return -1;
    if (static_cast<std::size_t>(first) < sizeof page) {
        content.assign(page, static_cast<std::size_t>(first));
        return 0;
    }
    std::size_t capacity = 2 * sizeof page;
    for (;;) {
        content.resize(capacity);
        const ssize_t n = read_from_start(fd, content.data(), capacity);
        if (n < 0)
            return -1;
        if (static_cast<std::size_t>(n) < capacity) {
            content.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (capacity > procfs::max_value_size) {
            content.clear();
            errno = EFBIG;
            return -1;
        }
        // The last step reads one byte past the cap, to tell a value of
        // exactly max_value_size bytes from a longer one.
        capacity = std::min(capacity * 2, procfs::max_value_size + 1);
    }
}

// Size probe (oldp null) or read of a parameter: the content less one
// trailing newline, then a NUL. A probe keeps what it read, or the error of a
// read that failed while the file is there; a read uses `probed` (what the
// probe just before it kept for this node) when there is one, and reads the
// file otherwise.
int read_parameter(const procfs::located &at, void *oldp, std::size_t *oldlenp,
                   kept_value &&probed) {
    if (at.node->type == CTLTYPE_NODE) {
        errno = EISDIR;
        return -1;
    }
    std::string content;
    if (probed.node != nullptr && probed.node == at.node) {
        if (probed.error != 0) {
            errno = probed.error;
            return -1;
        }
        content = std::move(probed.content);
    } else {
        if (read_content(at, content) != 0) {
            const int err = errno;
            if (oldp != nullptr || parameter_gone(err))
                return -1;
            *oldlenp = nominal_size;
            kept = {at.node, {}, err};
            return 0;
        }
        if (!content.empty() && content.back() == '\n')
            content.pop_back();
    }
    const std::size_t size = content.size() + 1;
    if (oldp == nullptr) {
        *oldlenp = size;
        kept = {at.node, std::move(content), 0};
        return 0;
    }
    if (*oldlenp < size) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, content.c_str(), size);
    *oldlenp = size;
    return 0;
}

// Write of a parameter: the bytes before the first NUL (all of them when
// there is none) followed by a newline, as sysctl -w and echo send them, with
// one write(2) from offset 0. The kernel's handlers read the newline as the
// end of the value, so the empty text sets an empty string and a numeric
// parameter refuses it. The file is opened without O_TRUNC, so that a write
// the kernel refuses leaves a regular file as it was; after a write, a
// regular file longer than what was written is cut to it (/proc files report
// size 0 and are never cut). A handler that stores what it parsed and
// refuses the rest takes fewer bytes than sent: SYSCTL_EPARTIAL. A text
// longer than SYSCTL_MAX_WRITE is refused whole (E2BIG): the kernel would
// read only its first page and report the rest as taken.
int write_parameter(const procfs::located &at, const void *newp, std::size_t newlen) {
    if (at.node->type != CTLTYPE_STRING) {
        errno = EINVAL;
        return -1;
    }
    const void *nul = std::memchr(newp, '\0', newlen);
    const std::size_t length = nul != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char *>(nul) -
                                                              static_cast<const char *>(newp))
                                   : newlen;
    if (length > SYSCTL_MAX_WRITE) {
        errno = E2BIG;
        return -1;
    }
    std::string line(static_cast<const char *>(newp), length);
    line += '\n';
    struct stat st;
    const int fd = open_parameter(at, O_WRONLY, st);
    if (fd < 0)
        return -1;
    fd_closer closer{fd};
    ssize_t n;
    do
        n = write(fd, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    if (n > 0 && st.st_size > n && ftruncate(fd, n) != 0)
        return -1;
    if (static_cast<std::size_t>(n) != line.size()) {
        errno = SYSCTL_EPARTIAL;
        return -1;
    }
    return 0;
}
} // namespace

namespace procfs {

void drop_kept_value() {
    kept = {};
}

std::size_t value_file_opens() {
    return opens;
}

} // namespace procfs

int sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen) {
    // What a probe kept serves only the call that follows it at once.
    kept_value probed = std::move(kept);
    kept = {};
    const procfs::located at = procfs::locate(name, namelen);
    if (at.node == nullptr)
        return -1;
    try {
        if (oldlenp != nullptr && read_parameter(at, oldp, oldlenp, std::move(probed)) != 0)
            return -1;
        if (newp != nullptr) {
            kept = {}; // the value just written is not the one read
            if (write_parameter(at, newp, newlen) != 0)
                return -1;
        }
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -1;
    }
    return 0;
}

} // namespace mibscope
