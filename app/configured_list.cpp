// The Configured list: its rows as menu items, the order (tree order, or the
// differing rows first), and the keys on a row.
#include "app/configured_list.h"

#include <algorithm>
#include <langinfo.h>
#include <string>
#include <vector>

#include "app/boot_config_rows.h"
#include "app/config_story.h"
#include "app/copy_setting.h"
#include "app/die.h"
#include "app/message_box.h"
#include "values/properties.h"
#include "values/set_value.h"

namespace mibscope {
namespace {

constexpr const char *list_title = " Configured ";
constexpr unsigned list_height = 30;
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
    " \\Zb[Properties]\\Zn, \\Zb[Set Value]\\Zn: as in the main window.\n"
    " \\ZbESC\\Zn, \\Zb[Back]\\Zn: back to the tree.";

const char *arrow() {
    static const bool utf8 = [] {
        const char *codeset = nl_langinfo(CODESET);
        return codeset &&
               (std::string_view(codeset) == "UTF-8" || std::string_view(codeset) == "utf8");
    }();
    return utf8 ? " \u2192 " : " -> ";
}

std::string description_of(const config_row &row) {
    switch (row.mark) {
    case config_mark::bad_line:
        return row.configured;
    case config_mark::bad_file:
        return row.origin;
    case config_mark::excluded:
    case config_mark::masked:
        return std::string("(not set)") + arrow() + row.running;
    case config_mark::no_such:
    case config_mark::unreadable:
        return row.configured + arrow() + "(" + row.running + ")";
    default:
        return row.configured + arrow() + row.running;
    }
}

struct list_state {
    std::vector<config_row> rows;   // tree order
    std::vector<std::size_t> order; // the rows as shown
    std::vector<std::string> descriptions;
    std::vector<boxkit_menuitem> items;
    std::vector<oidtree_object *> nodes;
    bool differing_first = false;
};

void lay_out(list_state &s) {
    s.order.clear();
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        s.order.push_back(i);
    if (s.differing_first)
        std::stable_partition(s.order.begin(), s.order.end(), [&](std::size_t i) {
            return s.rows[i].mark == config_mark::differs;
        });
    s.descriptions.resize(s.rows.size());
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        s.descriptions[i] = description_of(s.rows[i]);
    s.items.clear();
    s.nodes.clear();
    for (std::size_t i : s.order) {
        const config_row &r = s.rows[i];
        s.items.push_back({mark_text(r.mark), false, 0, r.name.c_str(), s.descriptions[i].c_str(),
                           r.origin.c_str()});
        s.nodes.push_back(r.node);
    }
}

std::string list_text(const list_state &s) {
    std::size_t differ = 0, params = 0;
    for (const config_row &r : s.rows) {
        differ += r.mark == config_mark::differs;
        params += r.param != nullptr;
    }
    return std::to_string(params) + (params == 1 ? " parameter" : " parameters") +
           " named at boot, " + std::to_string(differ) + " running otherwise. \\Zbo\\Zn story, " +
           "\\Zby\\Zn copy, \\ZbY\\Zn copy differing, \\Zbd\\Zn differing first" +
           (s.differing_first ? " (on)" : "") + ", \\ZbF1\\Zn help.";
}

boxkit_conf list_conf() {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.title = list_title;
    conf.top_margin = 1;
    conf.bottom_margin = 1;
    conf.esc_enabled = true;
    conf.markup = true;
    conf.help_text = list_help;
    conf.menu_align_left = true;
    conf.menu_button_shortcuts = true;
    conf.left_button2_label = "Properties";
    conf.left_button3_label = "Set Value";
    conf.hide_ok_button = true;
    conf.hide_cancel_button = true;
    conf.right_button1_label = "Back";
    conf.menu_exit_keys = list_keys;
    return conf;
}

// The row shown at `focus`, or null.
config_row *focused(list_state &s, int focus) {
    if (focus < 0 || static_cast<std::size_t>(focus) >= s.order.size())
        return nullptr;
    return &s.rows[s.order[static_cast<std::size_t>(focus)]];
}

} // namespace

void show_configured(main_window &w) {
    bootconf *config = read_boot_config(w.tree);
    list_state s;
    s.rows = configured_rows(*config);
    if (s.rows.empty()) {
        show_message(list_title,
                     "The boot configuration names no parameter: no sysctl.d file and no "
                     "sysctl.* parameter of the kernel command line sets one.",
                     false);
        bootconf_free(config);
        return;
    }
    lay_out(s);
    const boxkit_conf conf = list_conf();
    int focus = 0;
    for (bool open = true; open;) {
        const std::string text = list_text(s);
        boxkit_clear(0);
        const int code = boxkit_menu(&conf, text.c_str(), 0, 0, list_height,
                                     static_cast<int>(s.items.size()), s.items.data(), &focus);
        config_row *row = focused(s, focus);
        switch (code) {
        case BOXKIT_ERROR:
            die_boxkit();
        case BOXKIT_ESC:
        case BOXKIT_RIGHT1:
            open = false;
            break;
        case BOXKIT_LEFT2:
            if (row && row->node)
                show_properties(s.items.data(), s.nodes.data(), focus);
            break;
        case BOXKIT_LEFT3:
            if (row && row->node) {
                set_value(s.nodes.data(), focus);
                // The row's running value as it is after the write.
                const std::size_t index = s.order[static_cast<std::size_t>(focus)];
                s.rows[index] = parameter_row(*config, *row->param);
                lay_out(s);
            }
            break;
        case boxkit_key_code('o'):
            if (row && row->param)
                show_story(*config, *row->param);
            break;
        case boxkit_key_code('y'):
            if (row && row->node)
                copy_parameter(row->node);
            break;
        case boxkit_key_code('Y'):
            copy_differing(s.rows);
            break;
        case boxkit_key_code('d'): {
            const std::size_t at = row ? s.order[static_cast<std::size_t>(focus)] : 0;
            s.differing_first = !s.differing_first;
            lay_out(s);
            focus =
                static_cast<int>(std::find(s.order.begin(), s.order.end(), at) - s.order.begin());
            break;
        }
        default:
            break;
        }
    }
    bootconf_free(config);
}

} // namespace mibscope
