// sysctl() on /proc/sys: the FreeBSD-shaped call the program is written
// against, served by the parameter files (parameter_file.h). An OID names a
// node of the current snapshot; a parameter's value is the content of its
// file, read and written the moment it is asked for.
//
// Why a probe keeps what it read: the program reads a value in two calls, a
// size probe and then the read, and /proc files report size 0, so the probe
// has to read the file itself. What it read is kept for the read of the same
// node that follows at once, so that a value costs one open and one read. A
// probe fails only when the node no longer names a parameter file; when the
// file is there but its read fails (the kernel refuses it, or the value is
// beyond the size cap), the probe gives a nominal size and keeps the error,
// and the read that follows fails with it: the kernel's reason belongs to
// the read.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "platform/procfs/parameter_file.h"
#include "platform/procfs/snapshot.h"

namespace mibscope {
namespace {

// The value a size probe read, and the node of the file it was read from.
// Any call of sysctl() takes it out, and only a read of that very node uses
// it; a new snapshot drops it, so that a node of a released snapshot whose
// memory a later one reuses never matches.
struct kept_value {
    const oidtree_object *node = nullptr; // null: nothing kept
    std::string content;                  // less the trailing newline
    int error = 0;                        // nonzero: the read failed with it
};
kept_value kept;

// The size a probe reports for a value whose read failed: room for the NUL.
constexpr std::size_t nominal_size = 1;

// Whether a failed open or read of a parameter's file means that the node
// no longer names a parameter file (removed, replaced by a directory or a
// special file), which is the probe's own failure. A link on the way (ELOOP)
// is a reason the read gives: nothing is opened through it.
bool parameter_gone(int err) {
    return err == ENOENT || err == ENOTDIR || err == EISDIR;
}

// Size probe (oldp null) or read of a parameter: its content, then a NUL. A
// probe keeps what it read, or the error of a read that failed while the
// file is there; a read uses `probed` (what the probe just before it kept for
// this node) when there is one, and reads the file otherwise.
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
    } else if (procfs::read_parameter_file(at, content) != 0) {
        const int err = errno;
        if (oldp != nullptr || parameter_gone(err))
            return -1;
        *oldlenp = nominal_size;
        kept = {at.node, {}, err};
        return 0;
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

// Write of a parameter: only a string is written, the bytes before its first
// NUL (all of them when there is none).
int write_parameter(const procfs::located &at, const void *newp, std::size_t newlen) {
    if (at.node->type != CTLTYPE_STRING) {
        errno = EINVAL;
        return -1;
    }
    const auto *bytes = static_cast<const char *>(newp);
    const void *nul = std::memchr(newp, '\0', newlen);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nul) - bytes) : newlen;
    return procfs::write_parameter_file(at, std::string_view(bytes, length));
}

} // namespace

namespace procfs {

void drop_kept_value() {
    kept = {};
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
