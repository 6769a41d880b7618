// Counts the trees the kernel layer hands out and takes back, for
// fake_kernel::live_trees(). The program's calls of oidtree_mib() and
// oidtree_freemib() are routed here by the linker (--wrap, set with the
// fake_kernel library) and go on to the layer's own.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/oidtree.h"
#include "tests/support/fake_kernel.h"

// The linker wraps symbols by their mangled names.
extern "C" {
oidtree_list *__real__Z11oidtree_mibv(void);
void __real__Z15oidtree_freemibP12oidtree_list(oidtree_list *list);
oidtree_list *__wrap__Z11oidtree_mibv(void);
void __wrap__Z15oidtree_freemibP12oidtree_list(oidtree_list *list);
}

namespace {

std::set<const oidtree_list *> &live() {
    static std::set<const oidtree_list *> trees;
    return trees;
}

} // namespace

oidtree_list *__wrap__Z11oidtree_mibv(void) {
    oidtree_list *list = __real__Z11oidtree_mibv();
    if (list != nullptr)
        live().insert(list);
    return list;
}

void __wrap__Z15oidtree_freemibP12oidtree_list(oidtree_list *list) {
    if (list == nullptr)
        return;
    if (live().erase(list) == 0) {
        std::fprintf(stderr,
                     "fake_kernel: oidtree_freemib of a tree not handed out (or freed twice)\n");
        std::abort();
    }
    __real__Z15oidtree_freemibP12oidtree_list(list);
}

int fake_kernel::live_trees() {
    return static_cast<int>(live().size());
}
