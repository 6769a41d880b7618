// Opening the Configured list: the boot configuration read and resolved, and
// the running value of every parameter it names read and compared, on a
// parameter tree (this machine's /proc/sys, or any directory). The
// configuration is generated from the tree's own names at the places this
// program is built with (MIBSCOPE_BENCH_CONFIG): 100 files over the four
// sysctl.d directories (some masked), 1,000 full keys spread over the tree,
// 20 globs (the patterns that match the most parameters, an interface or
// other middle component made '*'), a few exclusions and kernel command line
// words. Run:
//
//   configured_bench <tree root> <reps>
//
// prints params= named= files= explicit= globs= open_ms= values_ms= config_ms=
// (medians of wall time; values_ms is reading each named parameter's value
// once, the floor of what opening the list reads; config_ms is reading and
// resolving the configuration alone).
#include "app/boot_config_rows.h"
#include "app/configured_list.h"
#include "app/options.h"
#include "app/rows.h"
#include "bench/timing.h"
#include "platform/bootconf.h"
#include "platform/oidtree.h"
#include "platform/procfs/snapshot.h"
#include "values/value_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void leaves_of(const oidtree_list *list, std::vector<const oidtree_object *> &out) {
    for (const oidtree_object *n = list ? list->first : nullptr; n; n = n->next) {
        if (n->children == nullptr || n->children->first == nullptr) {
            if (n->type != 1)
                out.push_back(n);
        } else {
            leaves_of(n->children, out);
        }
    }
}

// The name with its second-to-last component made '*' ("net.ipv4.conf.*.rp_filter").
std::string glob_of(const std::string &name) {
    const size_t last = name.rfind('.');
    if (last == std::string::npos)
        return "";
    const size_t before = name.rfind('.', last - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    return name.substr(0, start) + "*" + name.substr(last);
}

void write(const std::string &path, const std::string &content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << content;
}

struct generated {
    size_t files = 0, explicit_keys = 0, globs = 0;
};

generated generate(const std::vector<const oidtree_object *> &leaves) {
    const std::string root = MIBSCOPE_BENCH_CONFIG;
    fs::remove_all(root);
    const char *dirs[] = {"etc/sysctl.d", "run/sysctl.d", "usr/local/lib/sysctl.d",
                          "usr/lib/sysctl.d"};
    for (const char *d : dirs)
        fs::create_directories(root + "/" + d);

    std::map<std::string, size_t> pattern_count;
    for (const oidtree_object *n : leaves)
        if (std::string g = glob_of(n->name); !g.empty())
            ++pattern_count[g];
    std::vector<std::pair<size_t, std::string>> by_count;
    for (const auto &[pattern, count] : pattern_count)
        by_count.push_back({count, pattern});
    std::sort(by_count.rbegin(), by_count.rend());
    if (by_count.size() > 20)
        by_count.resize(20);

    std::vector<std::string> lines;
    generated g;
    for (const auto &[count, pattern] : by_count) {
        lines.push_back(pattern + " = 1");
        ++g.globs;
    }
    const size_t stride = std::max<size_t>(1, leaves.size() / 1000);
    for (size_t i = 0; i < leaves.size() && g.explicit_keys < 1000; i += stride) {
        lines.push_back(std::string(leaves[i]->name) + " = 1");
        ++g.explicit_keys;
    }
    for (size_t i = 0; i < 5 && i * 7 < leaves.size(); ++i)
        lines.push_back(std::string("-") + leaves[i * 7]->name);
    // 100 files: 90 names spread over the four directories, 10 names present
    // twice (the /etc one masking the other), one of them a link to /dev/null.
    const size_t per_file = (lines.size() + 89) / 90;
    for (size_t f = 0; f < 90; ++f) {
        std::string content = "# generated\n";
        for (size_t l = f * per_file; l < std::min(lines.size(), (f + 1) * per_file); ++l)
            content += lines[l] + "\n";
        char name[32];
        std::snprintf(name, sizeof name, "%02zu-gen.conf", f);
        write(root + "/" + dirs[f % 4] + "/" + name, content);
        ++g.files;
    }
    for (size_t f = 0; f < 10; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "%02zu-gen.conf", f * 4 + 3); // in usr/lib
        if (f == 0)
            fs::create_symlink("/dev/null", root + "/etc/sysctl.d/" + name);
        else
            write(root + "/etc/sysctl.d/" + name, "# masks the vendor's file\n");
        ++g.files;
    }
    std::string cmdline = "BOOT_IMAGE=/vmlinuz quiet";
    for (size_t i = 0; i < 3 && i < leaves.size(); ++i)
        cmdline += std::string(" sysctl.") + leaves[i]->name + "=1";
    write(root + "/proc/cmdline", cmdline + "\n");
    return g;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <tree root> <reps>\n", argv[0]);
        return 2;
    }
    const int reps = std::max(1, std::atoi(argv[2]));
    mibscope::set_options(mibscope::default_options());
    oidtree_list *tree = mibscope::procfs::take_snapshot(argv[1], 1u);
    if (tree == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<const oidtree_object *> leaves;
    leaves_of(tree, leaves);
    const generated g = generate(leaves);

    mibscope::main_window w{};
    mibscope::open_rows(w, tree);
    std::vector<double> open_ms, values_ms, config_ms;
    size_t named = 0;
    for (int r = 0; r < reps; ++r) {
        double start = bench::now_us();
        mibscope::show_configured(w); // the quiet menu closes at once
        open_ms.push_back((bench::now_us() - start) / 1000);

        start = bench::now_us();
        bootconf *config = bootconf_read(w.tree);
        config_ms.push_back((bench::now_us() - start) / 1000);
        named = 0;
        start = bench::now_us();
        for (size_t i = 0; i < config->param_count; ++i) {
            if (config->params[i].node == nullptr)
                continue;
            ++named;
            char *text = nullptr;
            bool is_value = false;
            if (mibscope::read_value_or_reason(config->params[i].node, &text, &is_value) == 0)
                std::free(text);
        }
        values_ms.push_back((bench::now_us() - start) / 1000);
        bootconf_free(config);
    }
    size_t params = 0;
    for (const oidtree_object *n : leaves)
        params += n != nullptr;
    std::printf("params=%zu named=%zu files=%zu explicit=%zu globs=%zu open_ms=%.2f "
                "values_ms=%.2f config_ms=%.2f\n",
                params, named, g.files, g.explicit_keys, g.globs, bench::median(open_ms),
                bench::median(values_ms), bench::median(config_ms));
    mibscope::close_rows(w);
    return 0;
}
