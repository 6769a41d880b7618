// A parameter's file below the snapshot's root, read and written on Linux's
// own terms (parameter_file.h).
#include "platform/procfs/parameter_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/procfs/open_beneath.h"

namespace mibscope::procfs {
namespace {

std::size_t opens = 0; // files opened to read a value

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
int open_parameter(const located &at, int flags, struct stat &st) {
    const int fd =
        open_beneath(at.root_fd, relative_path(*at.node), flags | O_CLOEXEC | O_NONBLOCK);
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
// max_value_size fails with EFBIG: a file whose reads never end costs at most
// that much.
int read_content(const located &at, std::string &content) {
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
        if (capacity > max_value_size) {
            content.clear();
            errno = EFBIG;
            return -1;
        }
        // The last step reads one byte past the cap, to tell a value of
        // exactly max_value_size bytes from a longer one.
        capacity = std::min(capacity * 2, max_value_size + 1);
    }
}

} // namespace

int read_parameter_file(const located &at, std::string &content) {
    if (read_content(at, content) != 0)
        return -1;
    if (!content.empty() && content.back() == '\n')
        content.pop_back();
    return 0;
}

// The text and a newline, as sysctl -w and echo send them, with one write(2)
// from offset 0. The kernel's handlers read the newline as the end of the
// value, so the empty text sets an empty string and a numeric parameter
// refuses it. The file is opened without O_TRUNC, so that a write the kernel
// refuses leaves a regular file as it was; after a write, a regular file
// longer than what was written is cut to it (/proc files report size 0 and
// are never cut). A handler that stores what it parsed and refuses the rest
// takes fewer bytes than sent. A text longer than SYSCTL_MAX_WRITE is refused
// whole: the kernel would read only its first page and report the rest as
// taken.
int write_parameter_file(const located &at, std::string_view text) {
    if (text.size() > SYSCTL_MAX_WRITE) {
        errno = E2BIG;
        return -1;
    }
    std::string line(text);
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

std::size_t value_file_opens() {
    return opens;
}

} // namespace mibscope::procfs
