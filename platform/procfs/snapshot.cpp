// Reads a directory tree into an oidtree snapshot and maps OIDs back to its
// nodes. One pass: each directory is read once, each entry stat'ed once,
// relative to its directory's descriptor. The reading is shared out among one
// thread per core: a thread about to descend into a directory hands it to an
// idle thread instead, which reads it into an arena of its own. Every node is
// built the same way whichever thread reads it, and sibling lists are arrays
// in the order of their names, so the tree does not depend on the sharing.
#include "platform/procfs/snapshot.h"

#include "platform/kernel.h"
#include "platform/procfs/access_flags.h"
#include "platform/procfs/arena.h"
#include "platform/procfs/descriptions.h"
#include "platform/procfs/signals_blocked.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mibscope::procfs {
namespace {

// A sibling list that knows its length, so that the k-th child of a node is
// found directly: its nodes are one array in sibling order.
struct child_list {
    oidtree_list list;
    std::size_t count;
};
static_assert(std::is_standard_layout_v<child_list>);

const child_list *as_child_list(const oidtree_list *list) {
    return reinterpret_cast<const child_list *>(list);
}

struct snapshot {
    snapshot() = default;
    snapshot(const snapshot &) = delete;
    snapshot &operator=(const snapshot &) = delete;
    ~snapshot() {
        if (root_fd >= 0)
            close(root_fd);
    }

    std::vector<std::unique_ptr<arena>> mem; // one per thread that read it
    std::string root;
    // The root directory as it was when the tree was read: every value's
    // file is opened below it, without a path lookup of the root each time.
    int root_fd = -1;
    child_list *top = nullptr;
};

// Snapshots not yet released, oldest first; OIDs resolve against the last.
std::vector<std::unique_ptr<snapshot>> &live_snapshots() {
    static std::vector<std::unique_ptr<snapshot>> live;
    return live;
}

struct dir_closer {
    void operator()(DIR *d) const { closedir(d); }
};
using dir_ptr = std::unique_ptr<DIR, dir_closer>;

// One listed entry of the directory being read: its name in the scratch pool.
struct entry {
    std::uint32_t offset;
    std::uint32_t length;
    mode_t mode;
    uid_t uid;
    gid_t gid;
};

// Entries of the directories on the current path, one scratch per level,
// reused from directory to directory so that reading costs no allocation
// once the buffers have grown.
struct level_scratch {
    std::string names; // every name followed by a NUL
    std::vector<entry> entries;
};

// A directory to read below `node` (its children list is still to be set),
// open as `fd`, which the reader takes over.
struct directory_task {
    int fd;
    oidtree_object *node;
    unsigned level;
};

// The directories handed from thread to thread. A thread hands one over only
// while another waits with nothing queued, so that few directories are held
// open at a time.
class shared_work {
  public:
    // One task, the root's, is running in the thread that takes the snapshot.
    shared_work() : pending_(1) {}

    bool wanted() const { return wanted_.load(std::memory_order_relaxed); }

    void give(const directory_task &task) {
        const std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(task);
        ++pending_;
        update_wanted();
        wake_.notify_one();
    }

    // Runs tasks with `run` until every task given, and the root's, is done.
    // The thread that takes the snapshot calls it once the root is read.
    template <class Run> void work(Run run, bool root_done) {
        std::unique_lock<std::mutex> hold(lock_);
        if (root_done)
            finish_one();
        for (;;) {
            if (!queue_.empty()) {
                const directory_task task = queue_.back();
                queue_.pop_back();
                update_wanted();
                hold.unlock();
                run(task);
                hold.lock();
                finish_one();
            } else if (pending_ == 0) {
                return;
            } else {
                ++idle_;
                update_wanted();
                wake_.wait(hold);
                --idle_;
                update_wanted();
            }
        }
    }

  private:
    void finish_one() {
        if (--pending_ == 0)
            wake_.notify_all();
    }
    void update_wanted() { wanted_.store(idle_ > queue_.size(), std::memory_order_relaxed); }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<directory_task> queue_;
    std::size_t pending_; // tasks queued or running
    std::size_t idle_ = 0;
    std::atomic<bool> wanted_{false};
};

class tree_reader {
  public:
    tree_reader(arena &mem, shared_work *share, const credentials &user)
        : mem_(mem), user_(user), share_(share) {
        empty_ = copy_text("");
        node_format_ = copy_text("N");
        string_format_ = copy_text("A");
    }

    // Reads the directory open as `fd` (taken over) into a list of the nodes
    // of `level`, below `parent` (null at the top).
    child_list *read_directory(int fd, const oidtree_object *parent, unsigned level) {
        dir_ptr dir(fdopendir(fd));
        if (!dir)
            close(fd);
        auto *list = mem_.make_array<child_list>(1);
        if (!dir)
            return list;
        // Nothing on a read-only mount is writable, whatever its mode says
        // (a /proc/sys mounted read-only, as in many containers). Asked per
        // directory, so that a mount below the root counts for its part.
        struct statvfs mount;
        const bool read_only = fstatvfs(fd, &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0;
        // The limits of the user namespace, below user/ (the kernel's
        // ucounts), follow the capability rather than their owner.
        const bool ucount = parent != nullptr && std::strncmp(parent->name, "user", 4) == 0 &&
                            (parent->name[4] == '\0' || parent->name[4] == '.');
        level_scratch &scratch = scratch_[level - 1];
        list_entries(dir.get(), scratch);
        if (scratch.entries.empty())
            return list;

        const std::size_t count = scratch.entries.size();
        auto *nodes = mem_.make_array<oidtree_object>(count);
        list->list.first = nodes;
        list->count = count;
        const std::size_t prefix = parent != nullptr ? std::strlen(parent->name) + 1 : 0;
        for (std::size_t i = 0; i < count; ++i)
            fill_node(nodes[i], scratch.names.data() + scratch.entries[i].offset,
                      scratch.entries[i], parent, prefix, level, i, read_only, ucount);
        for (std::size_t i = 0; i + 1 < count; ++i)
            nodes[i].next = &nodes[i + 1];

        // Descend after the whole level is built: the scratch of this level
        // stays untouched while deeper levels use their own.
        const int dfd = dirfd(dir.get());
        for (std::size_t i = 0; i < count; ++i) {
            if (nodes[i].type != CTLTYPE_NODE)
                continue;
            int child_fd = -1;
            if (level < max_level)
                child_fd = openat(dfd, scratch.names.data() + scratch.entries[i].offset,
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child_fd >= 0 && share_ != nullptr && share_->wanted()) {
                share_->give({child_fd, &nodes[i], level + 1});
                continue;
            }
            nodes[i].children = child_fd < 0
                                    ? &mem_.make_array<child_list>(1)->list
                                    : &read_directory(child_fd, &nodes[i], level + 1)->list;
        }
        return list;
    }

    // Reads a directory handed over by another thread.
    void run(const directory_task &task) {
        task.node->children = &read_directory(task.fd, task.node, task.level)->list;
    }

  private:
    // Collects the names of the directories and regular files of `dir`,
    // sorted by byte order, with their modes.
    static void list_entries(DIR *dir, level_scratch &scratch) {
        scratch.names.clear();
        scratch.entries.clear();
        const int dfd = dirfd(dir);
        while (const dirent *d = readdir(dir)) {
            const char *n = d->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
                continue;
            // d_type says nothing of the mode, so every entry is stat'ed; an
            // entry gone since readdir is simply not listed.
            struct stat st;
            if (fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
                continue;
            const std::size_t length = std::strlen(n);
            scratch.entries.push_back({static_cast<std::uint32_t>(scratch.names.size()),
                                       static_cast<std::uint32_t>(length), st.st_mode, st.st_uid,
                                       st.st_gid});
            scratch.names.append(n, length + 1);
        }
        const char *pool = scratch.names.data();
        std::sort(
            scratch.entries.begin(), scratch.entries.end(), [pool](const entry &a, const entry &b) {
                const int c =
                    std::memcmp(pool + a.offset, pool + b.offset, std::min(a.length, b.length));
                return c != 0 ? c < 0 : a.length < b.length;
            });
    }

    // `prefix`: the length of the parent's name and its '.', 0 at the top.
    void fill_node(oidtree_object &node, const char *component, const entry &e,
                   const oidtree_object *parent, std::size_t prefix, unsigned level,
                   std::size_t index, bool read_only, bool ucount) {
        const bool directory = S_ISDIR(e.mode);
        node.level = level;
        node.oid = static_cast<int *>(mem_.allocate(level * sizeof(int), alignof(int)));
        if (parent != nullptr)
            std::memcpy(node.oid, parent->oid, (level - 1) * sizeof(int));
        node.oid[level - 1] = static_cast<int>(index + 1);

        char *name = static_cast<char *>(mem_.allocate(prefix + e.length + 1, 1));
        if (parent != nullptr) {
            std::memcpy(name, parent->name, prefix - 1);
            name[prefix - 1] = '.';
        }
        component_name(component, e.length, name + prefix);
        name[prefix + e.length] = '\0';
        node.name = name;

        node.description = empty_;
        node.label = nullptr;
        node.type = static_cast<std::uint8_t>(directory ? CTLTYPE_NODE : CTLTYPE_STRING);
        node.format = directory ? node_format_ : string_format_;
        node.flags = access_flags(e.mode, e.uid, e.gid, user_, read_only, ucount);
        node.children = nullptr;
        node.next = nullptr;
    }

    char *copy_text(const char *text) {
        const std::size_t size = std::strlen(text) + 1;
        return static_cast<char *>(std::memcpy(mem_.allocate(size, 1), text, size));
    }

    arena &mem_;
    const credentials &user_;
    shared_work *share_;
    std::array<level_scratch, max_level> scratch_;
    char *empty_;
    char *node_format_;
    char *string_format_;
};

// Reads the tree below the directory open as `fd` (taken over) into `snap`
// with up to `threads` threads, this one included. Throws std::bad_alloc.
void read_tree(snapshot &snap, int fd, unsigned threads) {
    const credentials user = running_user();
    snap.mem.push_back(std::make_unique<arena>());
    if (threads <= 1) {
        tree_reader reader(*snap.mem[0], nullptr, user);
        snap.top = reader.read_directory(fd, nullptr, 1);
        return;
    }
    shared_work share;
    std::atomic<bool> out_of_memory{false};
    // A failed thread skips the tasks it takes, closing their directories.
    auto worker = [&share, &out_of_memory, &user](arena &mem, bool root_done) {
        try {
            tree_reader reader(mem, &share, user);
            share.work(
                [&](const directory_task &task) {
                    if (out_of_memory.load())
                        close(task.fd);
                    else
                        try {
                            reader.run(task);
                        } catch (const std::bad_alloc &) {
                            out_of_memory.store(true);
                        }
                },
                root_done);
        } catch (const std::bad_alloc &) {
            out_of_memory.store(true);
            share.work([](const directory_task &task) { close(task.fd); }, root_done);
        }
    };
    // Once a helper runs, nothing may throw past this function before it is
    // joined: room for every helper and its arena is made first, and a helper
    // that cannot be had, for want of a thread or of memory, is done without.
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    snap.mem.reserve(threads);
    {
        const signals_blocked blocked;
        for (unsigned i = 1; i < threads; ++i) {
            try {
                snap.mem.push_back(std::make_unique<arena>());
            } catch (const std::bad_alloc &) {
                break;
            }
            try {
                helpers.emplace_back(worker, std::ref(*snap.mem.back()), false);
            } catch (const std::exception &) { // std::system_error, std::bad_alloc
                snap.mem.pop_back();
                break; // as many threads as the system gives
            }
        }
    }
    try {
        tree_reader reader(*snap.mem[0], &share, user);
        snap.top = reader.read_directory(fd, nullptr, 1);
    } catch (const std::bad_alloc &) {
        out_of_memory.store(true);
    }
    worker(*snap.mem[0], true);
    for (std::thread &t : helpers)
        t.join();
    if (out_of_memory.load())
        throw std::bad_alloc();
}

} // namespace

unsigned snapshot_threads() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        return static_cast<unsigned>(std::clamp(CPU_COUNT(&cpus), 1, 16));
    return 1;
}

oidtree_list *take_snapshot(const char *root, const char *doc_roots) {
    return take_snapshot(root, doc_roots, snapshot_threads());
}

oidtree_list *take_snapshot(const char *root, unsigned threads) {
    return take_snapshot(root, nullptr, threads);
}

oidtree_list *take_snapshot(const char *root, const char *doc_roots, unsigned threads) {
    if (root == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    drop_kept_value();
    try {
        auto snap = std::make_unique<snapshot>();
        snap->root = root;
        // Descriptions: the documentation is read alongside the walk.
        description_loader descriptions(root, doc_roots);
        // The root itself must be readable; below it, an unreadable directory
        // is a node without children.
        const int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        snap->root_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (snap->root_fd < 0) {
            const int err = errno;
            close(fd);
            errno = err;
            return nullptr;
        }
        read_tree(*snap, fd, threads);
        descriptions.attach(&snap->top->list, *snap->mem[0]);
        live_snapshots().push_back(std::move(snap));
        return &live_snapshots().back()->top->list;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

int missing_tree_text(const char *root, char **text) {
    // Fits the box of 15 rows by 45 columns that shows it.
    return asprintf(text,
                    "The kernel's parameter tree at\n%s is missing or unreadable.\n\n"
                    "Make sure that /proc is mounted,\nby doing:\n\n"
                    "     # mount -t proc proc /proc\n\n"
                    "and that this user may read it.",
                    root) < 0
               ? -1
               : 0;
}

int module_loaded(const char *root, const char *name) {
    if (root == nullptr || name == nullptr || std::strcmp(name, "oidprobe") != 0)
        return 0;
    if (access(root, R_OK | X_OK) != 0)
        return 0;
    DIR *dir = opendir(root);
    if (dir == nullptr)
        return 0;
    closedir(dir);
    return 1;
}

located locate(const int *oid, std::size_t level) {
    auto &live = live_snapshots();
    if (oid == nullptr || level == 0 || level > max_level || live.empty()) {
        errno = ENOENT;
        return {nullptr, nullptr, -1};
    }
    const snapshot &snap = *live.back();
    const oidtree_list *list = &snap.top->list;
    const oidtree_object *node = nullptr;
    for (std::size_t i = 0; i < level; ++i) {
        const child_list *children = as_child_list(list);
        const int k = oid[i];
        if (children == nullptr || k < 1 || static_cast<std::size_t>(k) > children->count) {
            errno = ENOENT;
            return {nullptr, nullptr, -1};
        }
        node = children->list.first + (k - 1);
        list = node->children;
    }
    return {node, snap.root.c_str(), snap.root_fd};
}

std::size_t snapshot_bytes(const oidtree_list *list) {
    for (const auto &snap : live_snapshots())
        if (&snap->top->list == list) {
            std::size_t bytes = sizeof(snapshot) + snap->root.capacity();
            for (const auto &mem : snap->mem)
                bytes += sizeof(arena) + mem->reserved();
            return bytes;
        }
    return 0;
}

} // namespace mibscope::procfs

void oidtree_freemib(oidtree_list *list) {
    auto &live = mibscope::procfs::live_snapshots();
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (&(*it)->top->list == list) {
            live.erase(it);
            return;
        }
    }
}

int oidtree_hashandler(const int *oid, uint64_t level, bool *has_handler) {
    const auto at = mibscope::procfs::locate(oid, level);
    if (at.node == nullptr)
        return -1;
    // Every parameter file has a kernel handler behind it; directories do not.
    *has_handler = at.node->type == mibscope::CTLTYPE_STRING;
    return 0;
}
