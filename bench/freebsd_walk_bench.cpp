// The FreeBSD kernel layer's snapshot (a walk of the kernel's meta entries,
// five questions per entry) against the in-memory kernel's own building of
// the same tree from its records, on a tree of 101,010 entries: 10 top-level
// nodes of 100 nodes of 100 integer leaves each.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/oidtree.h"
#include "tests/support/fake_kernel.h"

namespace {

void load_large_tree() {
    static std::string mib;
    if (mib.empty()) {
        for (int a = 0; a < 10; ++a) {
            const std::string top = "top" + std::to_string(a);
            mib += top + " | node | RD | N | ~ | Top-level node\n";
            for (int b = 0; b < 100; ++b) {
                const std::string node = top + ".node" + std::to_string(b);
                mib += node + " | node | RD | N | ~ | A node of a hundred leaves\n";
                for (int c = 0; c < 100; ++c)
                    mib += node + ".leaf" + std::to_string(c) +
                           " | int | RW | I | 1 | A leaf's description\n";
            }
        }
    }
    fake_kernel::load(mib);
}

int64_t count(const oidtree_list *list) {
    int64_t n = 0;
    for (const oidtree_object *o = list ? list->first : nullptr; o; o = o->next)
        n += 1 + count(o->children);
    return n;
}

void BM_KernelOwnTree(benchmark::State &state) {
    load_large_tree();
    for (auto _ : state) {
        oidtree_list *tree = fake_kernel::own_tree();
        benchmark::DoNotOptimize(tree);
        fake_kernel::free_own_tree(tree);
    }
    oidtree_list *tree = fake_kernel::own_tree();
    state.counters["entries"] = static_cast<double>(count(tree));
    fake_kernel::free_own_tree(tree);
}
BENCHMARK(BM_KernelOwnTree)->Unit(benchmark::kMillisecond);

void BM_WalkSnapshot(benchmark::State &state) {
    load_large_tree();
    for (auto _ : state) {
        oidtree_list *tree = oidtree_mib();
        if (tree == nullptr) {
            state.SkipWithError("the walk failed");
            break;
        }
        benchmark::DoNotOptimize(tree);
        oidtree_freemib(tree);
    }
    oidtree_list *tree = oidtree_mib();
    state.counters["entries"] = static_cast<double>(count(tree));
    oidtree_freemib(tree);
}
BENCHMARK(BM_WalkSnapshot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
