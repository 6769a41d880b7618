// The entry point up to the main window: locale, command line, label checks,
// the dialog library, the module check and the tree snapshot.
#include "app/startup.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "app/dialog_session.h"
#include "app/die.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/version.h"
#include "platform/boxkit.h"
#include "platform/kernel.h"
#include "platform/oidtree.h"

namespace mibscope {
namespace {

constexpr const char *module_name = "oidprobe";

// The leading '+' makes glibc's getopt stop at the first operand instead of
// permuting argv and reading options that follow it; other C libraries stop
// there anyway.
constexpr const char *option_string = "+de:fhi:l:s:Vv";

enum class parse_result { run, exit_ok, exit_fail };

// Reads the command line into `into`, from the defaults on. Stops at the first
// operand, after -h, -v or a bad option.
parse_result read_options(int argc, char **argv, options &into) {
    into = default_options();
    // 0 makes glibc's getopt start over completely, so that the program's
    // entry point can run more than once in one process.
    optind = 0;
    opterr = 1;
    int ch;
    while ((ch = getopt(argc, argv, option_string)) != -1) {
        switch (ch) {
        case 'd':
            into.show_descriptions = true;
            break;
        case 'e':
            into.expandable_label = optarg;
            break;
        case 'f':
            into.full_names = true;
            break;
        case 'h':
            print_usage(true);
            return parse_result::exit_ok;
        case 'i':
            // Deliberately unchecked: any text is accepted and only the low
            // 32 bits of the conversion are kept.
            into.indent = static_cast<uint32_t>(std::strtoull(optarg, nullptr, 10));
            break;
        case 'l':
            into.leaf_label = optarg;
            break;
        case 's':
            into.expanded_label = optarg;
            break;
        case 'V':
            into.show_values = true;
            break;
        case 'v':
            std::printf("mibscope %s\n", MIBSCOPE_VERSION);
            return parse_result::exit_ok;
        default:
            print_usage(false);
            return parse_result::exit_fail;
        }
    }
    return parse_result::run;
}

// Rows tell their state by comparing prefixes with the labels, so no two
// labels may be equal. Writes the first conflict; true when there is none.
// ("equals to": the program's fixed text, spelled as shown.)
bool labels_differ() {
    if (std::strcmp(opts.expandable_label, opts.expanded_label) == 0) {
        std::printf("-e <%s> equals to -s <%s>\n", opts.expandable_label, opts.expanded_label);
        return false;
    }
    if (std::strcmp(opts.expanded_label, opts.leaf_label) == 0) {
        std::printf("-s <%s> equals to -l <%s>\n", opts.expanded_label, opts.leaf_label);
        return false;
    }
    if (std::strcmp(opts.expandable_label, opts.leaf_label) == 0) {
        std::printf("-e <%s> equals to -l <%s>\n", opts.expandable_label, opts.leaf_label);
        return false;
    }
    return true;
}

// Tells the user how to make the missing tree readable.
void show_module_box() {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.title = " Error ";
    conf.esc_enabled = true;
    conf.ok_button_label = "Quit";
    // The kernel layer says what makes its tree readable: on FreeBSD how to
    // load the module, on Linux how to mount /proc.
    char *text = nullptr;
    if (kld_missing_text(module_name, &text) != 0)
        die_errno("asprint() text kmod dialog"); // the program's fixed text, spelled as shown
    const int result = boxkit_msgbox(&conf, text, 15, 45);
    // Released here rather than left to the end of the process, because the
    // entry point returns to its caller.
    std::free(text);
    if (result == BOXKIT_ERROR)
        die_boxkit();
}

} // namespace

void print_usage(bool long_form) {
    std::printf("usage: mibscope [-h|v]\n");
    std::printf("       mibscope [-d|V] [-f] [-e <label>] [-l <label>] "
                "[-i <indent>] [-s <label>]\n");
    if (!long_form)
        return;
    std::printf("\n"
                " -d\t\tShow parameter descriptions in the main window.\n"
                " -e <label>\tSet prefix for nodes with expandable subtree.\n"
                " -f\t\tDisplay full parameter names in the main window.\n"
                " -h\t\tShow this help message and exit.\n"
                " -i <indent>\tSet the visual depth of subtrees.\n"
                " -l <label>\tSet prefix for leaf nodes.\n"
                " -s <label>\tSet prefix for nodes with expanded subtrees.\n"
                " -V\t\tDisplay parameter values in the main window.\n"
                " -v\t\tShow version and exit.\n");
}

int mibscope_main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");

    // The entry point may run more than once in a process: an error of an
    // earlier run's output is not this run's.
    std::clearerr(stdout);
    options read{};
    const parse_result parsed = read_options(argc, argv, read);
    set_options(read);
    if (parsed != parse_result::run) {
        // A usage or version text that could not be written (standard
        // output on a full disk, a closed pipe) is a failure.
        const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
        return parsed == parse_result::exit_ok && written ? 0 : 1;
    }
    if (!labels_differ()) {
        std::fflush(stdout);
        return 1;
    }

    dialog_session dialogs;
    if (!dialogs.started()) {
        // The program's fixed text, without the colon the other errors have.
        std::printf("Error libboxkit init: %s.\n", boxkit_geterror());
        std::fflush(stdout);
        return 1;
    }

    if (kld_isloaded(module_name) == 0) {
        show_module_box();
        return 1;
    }

    boxkit_conf conf;
    boxkit_initconf(&conf);
    if (boxkit_infobox(&conf, "Getting kernel info...", 0, 0) == BOXKIT_ERROR)
        die_boxkit();

    oidtree_list *tree = oidtree_mib();
    if (tree == nullptr) {
        conf.ok_button_label = "Quit";
        if (boxkit_msgbox(&conf, "Cannot build mib", 0, 0) == BOXKIT_ERROR)
            die_boxkit();
        return 1;
    }

    main_window window{};
    open_rows(window, tree);
    const int status = run_main_window(window);
    // The terminal is given back before the rows and the tree are released.
    dialogs.end();
    close_rows(window);
    return status;
}

} // namespace mibscope
