// The snapshot when memory runs out at any allocation, on several threads and
// with the documentation read beside the walk: take_snapshot fails with
// ENOMEM (or succeeds), and never ends the process. Operator new is replaced
// in this executable only: armed, its nth call from then on throws, in
// whichever thread makes it.
#include "platform/procfs/snapshot.h"
#include "tests/procfs/fixture_tree.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {

std::atomic<long> allocations_left{-1}; // -1: disarmed
std::atomic<bool> failed{false};

void *allocate(std::size_t size) {
    long left = allocations_left.load();
    while (left >= 0) {
        if (left == 0) {
            failed.store(true);
            throw std::bad_alloc();
        }
        if (allocations_left.compare_exchange_weak(left, left - 1))
            break;
    }
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) {
    return allocate(size);
}
void *operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using procfs_test::fixture_tree;

// Enough directories that every thread gets some, and a documentation tree
// that describes one of its parameters.
TEST(ProcfsSnapshotMemory, EveryFailedAllocationGivesEnomemAndTheProcessGoesOn) {
    fixture_tree t;
    t.dir("kernel");
    t.file("kernel/hostname", "h\n");
    for (int i = 0; i < 8; ++i) {
        const std::string top = "top" + std::to_string(i);
        t.dir(top);
        for (int j = 0; j < 4; ++j) {
            t.dir(top + "/d" + std::to_string(j));
            t.file(top + "/d" + std::to_string(j) + "/p", "1\n");
        }
    }
    fixture_tree docs;
    docs.dir("admin-guide");
    docs.dir("admin-guide/sysctl");
    docs.file("admin-guide/sysctl/kernel.rst", "hostname\n========\n\nThe host's name.\n");
    const std::string doc_roots = docs.root();

    bool succeeded = false;
    for (long nth = 0; nth < 5000 && !succeeded; ++nth) {
        SCOPED_TRACE(nth);
        failed.store(false);
        allocations_left.store(nth);
        errno = 0;
        oidtree_list *list =
            mibscope::procfs::take_snapshot(t.root().c_str(), doc_roots.c_str(), 4);
        const int error = errno;
        allocations_left.store(-1);
        if (list != nullptr) {
            succeeded = !failed.load();
            if (succeeded) { // the documentation was read, its allocations swept too
                for (const oidtree_object *node : procfs_test::all_nodes(list)) {
                    if (std::string(node->name) == "kernel.hostname") {
                        EXPECT_STREQ(node->description, "The host's name.");
                    }
                }
            }
            oidtree_freemib(list);
        } else {
            ASSERT_TRUE(failed.load());
            ASSERT_EQ(error, ENOMEM);
        }
    }
    EXPECT_TRUE(succeeded) << "no snapshot without a failed allocation within 5000";
}

} // namespace
