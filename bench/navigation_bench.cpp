// Expanding and collapsing a wide node, searching a name through the whole
// tree, and start-up to the first menu, on synthetic trees in the in-memory
// kernel.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/name_pattern.h"
#include "app/navigation.h"
#include "app/options.h"
#include "app/parameter_list.h"
#include "app/rows.h"
#include "app/search.h"
#include "app/startup.h"
#include "platform/oidtree.h"
#include "tests/support/command_line.h"
#include "tests/support/fake_kernel.h"

namespace {

// Top-level node w with `children` integer leaves, followed by `trailing`
// top-level leaves that move whenever w expands or collapses.
std::string wide_tree(int64_t children, int64_t trailing) {
    std::string mib = "w | node | RD\n";
    // Appends, not "literal" + std::string: GCC 12 at -O3 warns falsely
    // (-Wrestrict) about the latter.
    for (int64_t i = 0; i < children; ++i)
        mib.append("w.c")
            .append(std::to_string(i))
            .append(" | int | RD | I | ")
            .append(std::to_string(i))
            .append("\n");
    for (int64_t i = 0; i < trailing; ++i)
        mib.append("t").append(std::to_string(i)).append(" | int | RD | I | 1\n");
    return mib;
}

struct window_on_tree {
    mibscope::main_window w{};
    window_on_tree() { mibscope::open_rows(w, oidtree_mib()); }
    ~window_on_tree() { mibscope::close_rows(w); }
};

// One iteration: expand w (focus 0), then collapse it.
void BM_ExpandCollapse(benchmark::State &state) {
    const int64_t children = state.range(0);
    const int64_t trailing = state.range(1);
    fake_kernel::load(wide_tree(children, trailing));
    mibscope::options o = mibscope::default_options();
    o.show_values = state.range(2) != 0;
    mibscope::set_options(o);
    window_on_tree t;
    for (auto _ : state) {
        t.w.focus = 0;
        mibscope::toggle_subtree(t.w); // expand
        mibscope::toggle_subtree(t.w); // collapse
    }
    if (t.w.row_count != trailing + 1)
        state.SkipWithError("rows not restored");
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(children), benchmark::Counter::kIsIterationInvariantRate);
    mibscope::set_options(mibscope::default_options());
}
BENCHMARK(BM_ExpandCollapse)
    ->ArgNames({"children", "trailing", "values"})
    ->Args({10000, 0, 0})
    ->Args({10000, 0, 1})
    ->Args({10000, 10000, 0})
    ->Args({10000, 100000, 0})
    ->Args({1000, 0, 0})
    ->Args({100000, 0, 0})
    ->Args({1000, 0, 1})
    ->Args({100000, 0, 1})
    ->Unit(benchmark::kMicrosecond);

// 100 top-level nodes of 999 leaves each (100,000 nodes), then the node
// z.y.x with the leaf z.y.x.deep_end and the top-level leaf top_end: the
// last nodes of the pre-order, so that a search for either walks the whole
// tree first.
std::string search_tree() {
    std::string mib;
    for (int n = 0; n < 100; ++n) {
        const std::string node = std::string("n").append(std::to_string(n));
        mib += node + " | node | RD\n";
        for (int c = 0; c < 999; ++c)
            mib += node + ".c" + std::to_string(c) + " | int | RD | I | 1\n";
    }
    mib += "z | node | RD\nz.y | node | RD\nz.y.x | node | RD\n";
    mib += "z.y.x.deep_end | int | RD | I | 1\ntop_end | int | RD | I | 1\n";
    return mib;
}

// One iteration: from the first row, a search whose match is the last node
// (top_end, shown already) or one that expands z, z.y and z.y.x to show
// z.y.x.deep_end; the expanded rows are collapsed again outside the timing.
void BM_SearchWholeTree(benchmark::State &state) {
    const bool expand = state.range(0) != 0;
    fake_kernel::load(search_tree());
    mibscope::set_options(mibscope::default_options());
    window_on_tree t;
    const int32_t first_rows = t.w.row_count;
    const std::string text = expand ? "DEEP_END" : "top_end";
    for (auto _ : state) {
        t.w.focus = 0;
        if (!mibscope::find_by_name(t.w, text))
            state.SkipWithError("no match");
        state.PauseTiming();
        if (expand) {
            t.w.focus = first_rows - 2; // z
            mibscope::toggle_subtree(t.w);
        }
        if (t.w.row_count != first_rows)
            state.SkipWithError("rows not restored");
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(t.w.node_count);
    mibscope::set_options(mibscope::default_options());
}
BENCHMARK(BM_SearchWholeTree)->ArgNames({"expand"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The filter's work before its list opens, values not counted: the walk over
// the 100,000 nodes of search_tree for a substring (every leaf whose name
// holds "c99", 1,000 of them) or a glob ("n*.c9?9", 900 of them), and a row
// with an empty column for each match.
void BM_FilterWholeTree(benchmark::State &state) {
    const bool glob = state.range(0) != 0;
    fake_kernel::load(search_tree());
    mibscope::set_options(mibscope::default_options());
    window_on_tree t;
    const mibscope::name_pattern pattern = mibscope::make_pattern(glob ? "n*.c9?9" : "C99");
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<oidtree_object *> matches =
            mibscope::matching_parameters(t.w.tree, pattern, false);
        mibscope::parameter_list list;
        list.rows.reserve(matches.size());
        for (oidtree_object *node : matches)
            list.rows.push_back({.node = node});
        found = list.rows.size();
        benchmark::DoNotOptimize(list.rows.data());
    }
    if (found != (glob ? 900u : 1000u))
        state.SkipWithError("unexpected number of matches");
    state.counters["matches"] = static_cast<double>(found);
    mibscope::set_options(mibscope::default_options());
}
BENCHMARK(BM_FilterWholeTree)->ArgNames({"glob"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The program's entry point on the synthetic tree: snapshot, row arrays,
// first rows, one menu (closed with ESC by the quiet dialogs) and shutdown.
void BM_StartupToFirstMenu(benchmark::State &state) {
    fake_kernel::load(wide_tree(10000, state.range(0)));
    test_support::command_line command(state.range(1) != 0
                                           ? std::vector<std::string>{"mibscope", "-V"}
                                           : std::vector<std::string>{"mibscope"});
    for (auto _ : state) {
        if (mibscope::mibscope_main(command.argc(), command.argv()) != 0)
            state.SkipWithError("start-up failed");
    }
    mibscope::set_options(mibscope::default_options());
}
BENCHMARK(BM_StartupToFirstMenu)
    ->ArgNames({"top_level", "values"})
    ->Args({100, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
