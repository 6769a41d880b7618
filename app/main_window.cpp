// The main window: the menu's settings, its loop and the dispatch of its codes.
#include "app/main_window.h"

#include <string>

#include "app/config_story.h"
#include "app/configured_list.h"
#include "app/copy_setting.h"
#include "app/die.h"
#include "app/filter.h"
#include "app/navigation.h"
#include "app/options.h"
#include "app/parameter_list.h"
#include "app/search.h"
#include "app/version.h"
#include "values/properties.h"
#include "values/set_value.h"

namespace mibscope {
namespace {

constexpr const char *menu_title = " MibScope " MIBSCOPE_VERSION;
constexpr const char *menu_text = "\\ZbF1\\Zn for help. \\ZbESC\\Zn or \\ZbQ\\Zn for quit.";
constexpr unsigned menu_list_height = 30;
// Keys that close the menu: '/' (and F3) find a parameter by name, a
// backslash (and F4) filters the whole tree; 'c' opens the Configured list,
// 'o' the focused parameter's boot configuration story, 'y' copies it as a
// sysctl.d line.
constexpr const char *menu_keys = "/\\coy";
constexpr uint32_t search_function_keys = boxkit_function_key_bit(3) | boxkit_function_key_bit(4);

constexpr const char *help_text =
    "MibScope presents a snapshot of the sysctl MIB hierarchy as it exists at application "
    "startup.\n"
    "Parameter values displayed in the main window are refreshed dynamically when a "
    "corresponding subtree is expanded. The Properties dialog reflects the current value of "
    "the selected sysctl node at the time the [Properties] button is activated; no background "
    "polling is performed.\n\n"
    "Refer to \\Zuhttps://mibscope.org/docs\\Zn as an entry point for understanding the "
    "structure and semantics of the information displayed in MibScope.\n\n"
    "Keys:\n"
    " \\ZbUp / Down\\Zn: Navigate through and select nodes.\n"
    " \\ZbPageUp / PageDown\\Zn: Scroll quickly while maintaining selection.\n"
    " \\ZbHome\\Zn: Jump to the first node in the list.\n"
    " \\ZbEnd\\Zn: Jump to the last node in the list.\n"
    " \\ZbLeft / Right\\Zn: Move focus between available buttons.\n\n"
    "Buttons:\n"
    " \\Zb[Navigate]\\Zn: Expand or collapse the selected subtree.\n"
    " \\Zb[Properties]\\Zn: Open a dialog displaying details of the selected node.\n"
    " \\Zb[Set Value]\\Zn: Open a form to assign a new value to the selected node.\n"
    " \\Zb[Quit]\\Zn: Exit the application.\n\n"
    // The keys this program adds to those above.
    "More keys:\n"
    " \\Zb/\\Zn or \\ZbF3\\Zn: Find the next parameter whose name matches a pattern.\n"
    " \\Zb\\Z\\\\Zn or \\ZbF4\\Zn: Filter: list every parameter that matches a pattern, with its "
    "value; [Descriptions] looks in descriptions too.\n"
    " \\Zbc\\Zn: Configured: every parameter the boot configuration sets, its configured value "
    "beside the running one.\n"
    " \\Zbo\\Zn: Where the selected parameter's boot value comes from: every line of the boot "
    "configuration that reaches it.\n"
    " \\Zby\\Zn: Copy the selected parameter's running value as a sysctl.d line to the "
    "terminal's clipboard.\n"
    " \\Zb?\\Zn: This help, as F1.\n"
    " Patterns: a part of the name, in any case, '.' also matching '/'; with * or ? a glob "
    "over the whole name (net.ipv4.conf.*.rp_filter).\n"
    " In a form field: \\ZbCtrl-A\\Zn or \\ZbHome\\Zn to the start, \\ZbCtrl-E\\Zn or \\ZbEnd\\Zn "
    "to the end, \\ZbCtrl-U\\Zn deletes to the start, \\ZbCtrl-K\\Zn to the end, \\ZbCtrl-W\\Zn "
    "the word before the cursor.";

boxkit_conf menu_conf() {
    boxkit_conf conf = node_menu_conf(menu_title, help_text, "Navigate", "Quit");
    conf.menu_hide_descriptions = !opts.show_values && !opts.show_descriptions;
    conf.menu_exit_keys = menu_keys;
    conf.menu_exit_function_keys = search_function_keys;
    return conf;
}

} // namespace

int run_main_window(main_window &w) {
    const boxkit_conf conf = menu_conf();
    // After a Find or a filter the next pass shows the new focus in the
    // middle of the list, with its neighbours.
    boxkit_conf centred = conf;
    centred.menu_focus_centred = true;
    bool centre = false;
    std::string last_search; // the form of the next search starts with it
    filter_state filter;
    for (;;) {
        boxkit_clear(0);
        const int code = boxkit_menu(centre ? &centred : &conf, menu_text, 0, 0, menu_list_height,
                                     w.row_count, w.rows, &w.focus);
        centre = false;
        switch (code) {
        case BOXKIT_ERROR:
            die_boxkit();
        case BOXKIT_ESC:
        case BOXKIT_RIGHT1:
            return 0;
        case BOXKIT_LEFT1:
            toggle_subtree(w);
            break;
        case BOXKIT_LEFT2:
            if (focus_on_row(w))
                show_properties(w.rows, w.row_nodes, w.focus);
            break;
        case BOXKIT_LEFT3:
            // A value the kernel took, wholly or in part, is shown as it is
            // now, never as it was before the write.
            if (focus_on_row(w) && set_value(w.row_nodes, w.focus))
                refresh_preview(w, w.focus);
            break;
        case boxkit_key_code('/'):
        case boxkit_function_key_code(3):
            centre = search_by_name(w, last_search);
            break;
        case boxkit_key_code('\\'):
        case boxkit_function_key_code(4):
            centre = filter_parameters(w, filter);
            break;
        case boxkit_key_code('c'):
            centre = show_configured(w);
            break;
        case boxkit_key_code('o'):
            if (focus_on_row(w))
                show_node_story(w.tree, w.row_nodes[w.focus]);
            break;
        case boxkit_key_code('y'):
            if (focus_on_row(w) && !has_children(w.row_nodes[w.focus]))
                copy_parameter(w.row_nodes[w.focus]);
            break;
        default:
            // No handler: the next pass redraws the menu unchanged.
            break;
        }
    }
}

} // namespace mibscope
