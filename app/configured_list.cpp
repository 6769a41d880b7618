// The Configured list on the parameter list view: its rows (a mark, the full
// name, configured → running, the winning line on the bottom line), the
// order (tree order, or the differing rows first), and the keys on a row.
#include "app/configured_list.h"

#include <algorithm>
#include <langinfo.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/boot_config_rows.h"
#include "app/config_story.h"
#include "app/copy_setting.h"
#include "app/message_box.h"
#include "app/parameter_list.h"
#include "app/search.h"

namespace mibscope {
namespace {

constexpr const char *list_title = " Configured ";
// o: the story; y: copy the row; Y: copy every differing row; d: the order.
constexpr const char *list_keys = "oyYd";

constexpr const char *list_help =
    "The parameters that the boot configuration names, in tree order: the sysctl.d files "
    "(/etc, /run, /usr/local/lib and /usr/lib sysctl.d) as the boot applies them, after the "
    "sysctl.* parameters of the kernel command line. Each row shows the value that boot sets "
    "and the value running now, compared with runs of blanks and tabs taken as one blank. "
    "The bottom line shows the line that wins. Nothing is written: the program reads the "
    "configuration when the list opens.\n\n"
    "Marks:\n"
    " \\Zbdiffers\\Zn: the running value is not the configured one.\n"
    " \\Zbsame\\Zn: it is.\n"
    " \\Zbno such\\Zn: no parameter of that name now (module not loaded, interface gone, "
    "typo).\n"
    " \\Zbunreadable\\Zn: the running value cannot be read; the row says why.\n"
    " \\Zbnot applied\\Zn: set only in a file the boot does not read (sysctl.conf that no "
    "sysctl.d file links to).\n"
    " \\Zbexcluded\\Zn, \\Zbmasked\\Zn: reached only by exclusions or masked files.\n"
    " \\Zbbad line\\Zn, \\Zbbad file\\Zn: what the boot cannot use.\n\n"
    "Keys:\n"
    " \\Zbo\\Zn: every line that reaches the parameter, in the order applied.\n"
    " \\Zby\\Zn: copy the parameter's running value as a sysctl.d line (OSC 52).\n"
    " \\ZbY\\Zn: copy every differing parameter as a sysctl.d fragment.\n"
    " \\Zbd\\Zn: differing rows first, or back to tree order.\n"
    " \\ZbESC\\Zn: back to the tree, unchanged.\n\n"
    "Buttons:\n"
    " \\Zb[Go To]\\Zn: close the list and show the parameter in the tree.\n"
    " \\Zb[Properties]\\Zn, \\Zb[Set Value]\\Zn: as in the main window; after Set Value the "
    "row shows the value read again.\n"
    " \\Zb[Back]\\Zn: back to the tree, unchanged.";

// The codeset is checked once, on the first call. Only the exact spellings "UTF-8" and "utf8" get
// the Unicode arrow; any other codeset gets the ASCII one.
const char *arrow() {
    static const bool utf8 = [] {
        const char *codeset = nl_langinfo(CODESET);
        return codeset &&
               (std::string_view(codeset) == "UTF-8" || std::string_view(codeset) == "utf8");
    }();
    return utf8 ? " \u2192 " : " -> ";
}

std::string column_of(const config_row &row) {
    // A parameter that only exclusions or masked files name is not set.
    const std::string configured = row.boot_sets ? row.configured : "(not set)";
    // A bad line shows its own text, and a bad file shows no column. For no_such and unreadable,
    // running holds a reason, so it is wrapped in parentheses, for example "1 → (no such
    // parameter)".
    switch (row.mark) {
    case config_mark::bad_line:
        return row.configured;
    case config_mark::bad_file:
        return "";
    case config_mark::no_such:
    case config_mark::unreadable:
        return configured + arrow() + "(" + row.running + ")";
    default:
        return configured + arrow() + row.running;
    }
}

// Fields that are not named keep their defaults.
parameter_list_row list_row(const config_row &row) {
    return {.node = row.node,
            .column = column_of(row),
            .prefix = mark_text(row.mark),
            .name = row.name,
            .bottom = row.origin};
}

// The list's state: the rows in tree order, and which of them each shown
// row is.
struct configured_state {
    // Borrowed: show_configured frees it after the list closes.
    const bootconf *config;
    // In configured_rows order, which never changes. Set Value replaces a single row in place.
    std::vector<config_row> rows;
    // Maps each shown position to its index in rows, so order[shown] finds the row behind a list
    // position.
    std::vector<std::size_t> order;
    bool differing_first = false;
    // Owns the text that list.text points at, so it must outlive the list's use of that pointer.
    std::string text;
};

std::string list_text(const configured_state &s) {
    std::size_t differ = 0, params = 0;
    for (const config_row &r : s.rows) {
        // Problem rows have a null param, so params counts parameter rows only. Example: rows
        // marked differs, same and bad_line give "2 parameters named at boot, 1 running
        // otherwise."
        differ += r.mark == config_mark::differs;
        params += r.param != nullptr;
    }
    return std::to_string(params) + (params == 1 ? " parameter" : " parameters") +
           " named at boot, " + std::to_string(differ) + " running otherwise. \\Zbo\\Zn story, " +
           "\\Zby\\Zn copy, \\ZbY\\Zn copy differing, \\Zbd\\Zn differing first" +
           (s.differing_first ? " (on)" : "") + ", \\ZbF1\\Zn help.";
}

// Fills the list's rows and text from the state, in its order.
void lay_out(configured_state &s, parameter_list &list) {
    // Rebuilt from the identity each time. stable_partition keeps tree order inside both groups,
    // so marks [same, differs, same, differs] give order [1, 3, 0, 2].
    s.order.clear();
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        s.order.push_back(i);
    if (s.differing_first)
        std::stable_partition(s.order.begin(), s.order.end(), [&](std::size_t i) {
            return s.rows[i].mark == config_mark::differs;
        });
    list.rows.clear();
    for (std::size_t i : s.order)
        list.rows.push_back(list_row(s.rows[i]));
    // list.text is set again after s.text changes, because assigning to s.text may move its
    // buffer.
    s.text = list_text(s);
    list.text = s.text.c_str();
}

list_step on_key(configured_state &s, int code, parameter_list &list, std::size_t shown) {
    // shown is a position in the displayed list. It is mapped through order to the row it shows.
    config_row &row = s.rows[s.order[shown]];
    switch (code) {
    case boxkit_key_code('o'):
        // Problem rows have no parameter, so they show their origin instead. A bad line also shows
        // its text.
        if (row.param != nullptr)
            show_story(*s.config, *row.param);
        else // a line or a file the boot cannot use: where, what and why
            show_message(" Boot configuration ",
                         row.mark == config_mark::bad_line ? row.origin + "\n\n  " + row.configured
                                                           : row.origin,
                         false);
        break;
    case boxkit_key_code('y'):
        // Bad rows and no_such rows have no node, so y does nothing on them.
        if (row.node != nullptr)
            copy_parameter(row.node);
        break;
    case boxkit_key_code('Y'):
        // Takes every row in tree order, whatever the display order.
        copy_differing(s.rows);
        break;
    case boxkit_key_code('d'): {
        // The row index is remembered before the order changes. Its new position is then looked up
        // so the focus stays on the same row. order is a permutation of the row indices, so the
        // search always finds it.
        const std::size_t at = s.order[shown];
        s.differing_first = !s.differing_first;
        lay_out(s, list);
        list.focus = static_cast<std::size_t>(std::find(s.order.begin(), s.order.end(), at) -
                                              s.order.begin());
        break;
    }
    default:
        break;
    }
    // No key closes the list; leaving is left to ESC and the buttons.
    return list_step::stay;
}

} // namespace

bool show_configured(main_window &w) {
    bootconf *config = read_boot_config(w.tree);
    configured_state s{config, configured_rows(*config), {}, false, {}};
    // rows also holds problem rows, so this message appears only when there are neither parameters
    // nor problems.
    if (s.rows.empty()) {
        show_message(list_title,
                     "The boot configuration names no parameter: no sysctl.d file and no "
                     "sysctl.* parameter of the kernel command line sets one.",
                     false);
        bootconf_free(config);
        return false;
    }
    parameter_list list;
    list.title = list_title;
    list.help_text = list_help;
    list.extra_keys = list_keys;
    lay_out(s, list);
    // Captures s by reference. This works because run_parameter_list returns before s goes out of
    // scope.
    list.on_key = [&s](int code, parameter_list &l, std::size_t shown) {
        return on_key(s, code, l, shown);
    };
    std::unordered_set<const oidtree_object *> changed; // written through Set Value
    list.after_set_value = [&s, &list, &changed](parameter_list_row &shown) {
        // shown must be an element of list.rows: its offset from the start gives its display
        // position.
        const std::size_t index = s.order[static_cast<std::size_t>(&shown - list.rows.data())];
        config_row &row = s.rows[index];
        // Problem rows have no parameter to read again.
        if (row.param == nullptr)
            return;
        // The whole row is rebuilt, so its mark can move between same and differs. The order is
        // not rebuilt, so the row keeps its place until d is pressed.
        row = parameter_row(*s.config, *row.param);
        changed.insert(row.node);
        shown = list_row(row);
        s.text = list_text(s);
        list.text = s.text.c_str();
    };
    oidtree_object *chosen = run_parameter_list(list);
    // Freed before refresh_rows. From here on the rows' param pointers are not used again.
    bootconf_free(config);
    // Main-window rows written through Set Value are refreshed whether or not a row was chosen.
    refresh_rows(w, changed);
    return chosen != nullptr && focus_node(w, chosen);
}

} // namespace mibscope
