/*
 * Implements the fixture's file operations on paths under its temporary root, plus test helpers:
 * flattening an oidtree snapshot parents-first, dumping it as text, reading a sysctl value with a
 * size probe and then a read, and running a body in a forked child that reports back through a
 * pipe. The namespace helpers are meant to run inside such a child, because unshare changes the
 * calling process for good. enter_private_mounts calls enter_user_namespace first unless already
 * root.
 */
#include "tests/procfs/fixture_tree.h"

#include "platform/kernel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace procfs_test {
namespace fs = std::filesystem;

namespace {

// Reads errno, so it must run right after the failing call, before anything else can change errno.
void check(bool ok, const std::string &what) {
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

void fixture_tree::dir(const std::string &relative, mode_t mode) const {
    // Created as 0700 and then chmod'ed, so the final mode is exactly `mode` whatever the umask
    // is.
    check(mkdir(path(relative).c_str(), 0700) == 0, "mkdir " + relative);
    chmod(relative, mode);
}

void fixture_tree::file(const std::string &relative, const std::string &content,
                        mode_t mode) const {
    test_support::write_file(path(relative), content, mode);
}

void fixture_tree::chmod(const std::string &relative, mode_t mode) const {
    check(::chmod(path(relative).c_str(), mode) == 0, "chmod " + relative);
}

void fixture_tree::remove(const std::string &relative) const {
    std::error_code ec;
    fs::remove_all(path(relative), ec);
    check(!ec, "remove " + relative);
}

std::string fixture_tree::content(const std::string &relative) const {
    return test_support::read_file(path(relative));
}

std::vector<const oidtree_object *> all_nodes(const oidtree_list *list) {
    std::vector<const oidtree_object *> nodes;
    if (list == nullptr)
        return nodes;
    // Preorder walk: each node is pushed before the flattened nodes of its children list, which is
    // null for a leaf and yields nothing.
    for (const oidtree_object *n = list->first; n != nullptr; n = n->next) {
        nodes.push_back(n);
        for (const oidtree_object *child : all_nodes(n->children))
            nodes.push_back(child);
    }
    return nodes;
}

std::vector<int> oid_of(const oidtree_object &node) {
    // The first `level` entries of the node's oid array, so a level-3 node gives three components.
    return std::vector<int>(node.oid, node.oid + node.level);
}

int sysctl_error(const std::vector<int> &oid, void *oldp, size_t *oldlenp, const void *newp,
                 size_t newlen) {
    // Cleared first so that a failure that sets no errno returns -1 rather than a stale code.
    errno = 0;
    if (mibscope::sysctl(oid.data(), static_cast<unsigned>(oid.size()), oldp, oldlenp, newp,
                         newlen) == 0)
        return 0;
    return errno != 0 ? errno : -1;
}

std::string tree_dump(const oidtree_list *list) {
    std::string out;
    for (const oidtree_object *n : all_nodes(list)) {
        for (const int component : oid_of(*n))
            out += std::to_string(component) + '.';
        out += ' ' + std::to_string(n->level) + ' ' + n->name + " [" + n->description + "] " +
               (n->label != nullptr ? n->label : "(null)") + ' ' + std::to_string(n->type) + ' ' +
               std::to_string(n->flags) + ' ' + (n->format != nullptr ? n->format : "(null)") +
               (n->children == nullptr          ? " leaf"
                : n->children->first == nullptr ? " empty"
                                                : "") +
               '\n';
    }
    return out;
}

read_result read_value(const std::vector<int> &oid) {
    size_t size = 0;
    if (const int err = sysctl_error(oid, nullptr, &size, nullptr, 0))
        return {err, {}};
    // Zero-filled buffer of twice the probed size: a probe of 6 gives a 12-byte buffer. The read
    // must still report exactly 6, or the result is -2 with both sizes in the text.
    std::string buffer(2 * size, '\0');
    size_t length = buffer.size();
    if (const int err = sysctl_error(oid, buffer.data(), &length, nullptr, 0))
        return {err, {}};
    if (length != size)
        return {-2, "probe said " + std::to_string(size) + ", read gave " + std::to_string(length)};
    buffer.resize(length);
    return {0, buffer};
}

std::string in_child(const std::function<std::string()> &body) {
    int report[2];
    if (pipe(report) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child < 0)
        return std::string("fork: ") + std::strerror(errno);
    // Child side: it closes the read end, then sends body's text, or the exception message,
    // through the pipe.
    if (child == 0) {
        close(report[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception &e) {
            text = std::string("child threw: ") + e.what();
        }
        const char *p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t n = write(report[1], p, left);
            // Loops over partial writes; a failed write ends the child with status 3, which the
            // parent reports.
            if (n <= 0)
                _exit(3);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // _exit skips atexit handlers and static destructors inherited from the test process.
        _exit(0);
    }
    // The parent drops its write end so that read returns 0 once the child has exited.
    close(report[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A signal or a nonzero exit gives the raw wait status followed by whatever text did arrive.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended with status " + std::to_string(status) + ": " + text;
    return text;
}

namespace {

bool write_proc(const char *path, const std::string &text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One write only; a short write counts as a failure.
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

} // namespace

std::string enter_user_namespace() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // A process that changed its uid is not dumpable, which leaves its /proc
    // files to root and its own maps unwritable to it.
    prctl(PR_SET_DUMPABLE, 1);
    if (unshare(CLONE_NEWUSER) != 0)
        return std::string("cannot enter a user namespace: ") + std::strerror(errno);
    // setgroups is denied before gid_map is written, as an unprivileged writer must. Each map
    // sends id 0 inside to the saved effective id outside, with a range of one.
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return std::string("cannot map the user namespace: ") + std::strerror(errno);
    return "";
}

std::string enter_private_mounts() {
    // Root can unshare the mount namespace directly, without a user namespace.
    if (geteuid() != 0) {
        const std::string why = enter_user_namespace();
        if (!why.empty())
            return why;
    }
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("cannot enter a mount namespace: ") + std::strerror(errno);
    // Nothing mounted from here on propagates to the machine's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return "";
}

} // namespace procfs_test
