// What descriptions from the kernel's documentation cost on this machine's
// /proc/sys, in the process: the snapshot with the documentation that the
// program finds (installed), with candidate directories that find nothing
// (not installed), and with no candidates at all; the bytes the snapshot holds
// for the texts; the index's size while it is built; how many leaves get a
// description. Run by bench/run:
//
//   descriptions_bench <reps>
//
// prints none_ms= missing_ms= installed_ms= added_ms= missing_added_ms=
// added_cpu_ms= held_kib= index_kib= described= leaves= (times are medians of
// wall time, the three kinds taken in turn; added_cpu_ms is the processor time
// the documentation adds, over every thread, which a loaded machine inflates
// less than wall time), then "subtrees:" and top=described/leaves for each
// top-level directory.
#include "bench/timing.h"
#include "platform/oidtree.h"
#include "platform/procfs/descriptions.h"
#include "platform/procfs/doc_files.h"
#include "platform/procfs/snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr const char *missing_roots = "/nonexistent-mibscope/linux-doc-*/Documentation";

// Processor time of the whole process (every thread), in milliseconds.
double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Wall time of one snapshot; adds its processor time to `cpu`.
double snapshot_ms(const char *roots, std::vector<double> &cpu, std::size_t *bytes = nullptr) {
    const double start = bench::now_us();
    const double cpu_start = cpu_ms();
    oidtree_list *list = mibscope::procfs::take_snapshot("/proc/sys", roots);
    const double ms = (bench::now_us() - start) / 1000;
    cpu.push_back(cpu_ms() - cpu_start);
    if (list == nullptr) {
        std::perror("/proc/sys");
        std::exit(1);
    }
    if (bytes != nullptr)
        *bytes = mibscope::procfs::snapshot_bytes(list);
    oidtree_freemib(list);
    return ms;
}

void count(const oidtree_list *list, std::size_t &leaves, std::size_t &described) {
    for (const oidtree_object *n = list != nullptr ? list->first : nullptr; n; n = n->next) {
        if (n->children == nullptr) {
            ++leaves;
            described += n->description[0] != '\0';
        }
        count(n->children, leaves, described);
    }
}

// "top=described/leaves" for each top-level directory.
std::string by_top(const oidtree_list *list) {
    std::string out;
    for (const oidtree_object *n = list != nullptr ? list->first : nullptr; n; n = n->next) {
        std::size_t leaves = 0, described = 0;
        if (n->children == nullptr) {
            leaves = 1;
            described = n->description[0] != '\0';
        }
        count(n->children, leaves, described);
        out += ' ' + std::string(n->name) + '=' + std::to_string(described) + '/' +
               std::to_string(leaves);
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    const int reps = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<double> none, missing, installed, none_cpu, missing_cpu, installed_cpu;
    std::size_t plain_bytes = 0, doc_bytes = 0;
    for (int i = 0; i < reps; ++i) {
        none.push_back(snapshot_ms(nullptr, none_cpu, &plain_bytes));
        missing.push_back(snapshot_ms(missing_roots, missing_cpu));
        installed.push_back(snapshot_ms(MIBSCOPE_DOC_ROOTS, installed_cpu, &doc_bytes));
    }
    std::vector<std::string_view> tops;
    oidtree_list *list = mibscope::procfs::take_snapshot("/proc/sys", MIBSCOPE_DOC_ROOTS);
    for (const oidtree_object *n = list != nullptr ? list->first : nullptr; n; n = n->next)
        tops.emplace_back(n->name);
    const mibscope::procfs::doc_index index = mibscope::procfs::load_doc_index(
        MIBSCOPE_DOC_ROOTS, mibscope::procfs::kernel_release(), tops);
    std::size_t leaves = 0, described = 0;
    count(list, leaves, described);
    const std::string subtrees = by_top(list);
    oidtree_freemib(list);

    const double base = bench::median(none);
    std::printf("none_ms=%.3f missing_ms=%.3f installed_ms=%.3f added_ms=%.3f "
                "missing_added_ms=%.3f added_cpu_ms=%.3f held_kib=%.1f index_kib=%.1f "
                "described=%zu leaves=%zu\n",
                base, bench::median(missing), bench::median(installed),
                bench::median(installed) - base, bench::median(missing) - base,
                bench::median(installed_cpu) - bench::median(none_cpu),
                (static_cast<double>(doc_bytes) - static_cast<double>(plain_bytes)) / 1024,
                static_cast<double>(index.bytes()) / 1024, described, leaves);
    std::printf("subtrees:%s\n", subtrees.c_str());
    return 0;
}
