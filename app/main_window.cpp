// The main window: the menu's settings, its loop and the dispatch of its codes.
#include "app/main_window.h"

#include <string>

#include "app/config_story.h"
#include "app/configured_list.h"
#include "app/copy_setting.h"
#include "app/die.h"
#include "app/navigation.h"
#include "app/options.h"
#include "app/search.h"
#include "app/version.h"
#include "values/properties.h"
#include "values/set_value.h"

namespace mibscope {
namespace {

constexpr const char *menu_title = " MibScope " MIBSCOPE_VERSION;
constexpr const char *menu_text = "\\ZbF1\\Zn for help. \\ZbESC\\Zn or \\ZbQ\\Zn for quit.";
constexpr unsigned menu_list_height = 30;
// Keys that close the menu: '/' finds a parameter by name; 'c' opens the
// Configured list, 'o' the focused parameter's boot configuration story, 'y'
// copies it as a sysctl.d line.
constexpr const char *menu_keys = "/coy";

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
    "Keys added by this program:\n"
    " \\Zb/\\Zn: Find a parameter by name.\n"
    " \\Zbc\\Zn: List the parameters the boot configuration sets, configured and running "
    "values side by side.\n"
    " \\Zbo\\Zn: Show where the selected parameter's boot value comes from.\n"
    " \\Zby\\Zn: Copy the selected parameter's running value as a sysctl.d line to the "
    "terminal's clipboard.";

boxkit_conf menu_conf() {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.title = menu_title;
    conf.top_margin = 1;
    conf.bottom_margin = 1;
    conf.esc_enabled = true;
    conf.help_text = help_text;
    conf.markup = true;
    conf.menu_align_left = true;
    conf.menu_hide_descriptions = !opts.show_values && !opts.show_descriptions;
    conf.menu_button_shortcuts = true;
    conf.left_button1_label = "Navigate";
    conf.left_button2_label = "Properties";
    conf.left_button3_label = "Set Value";
    conf.hide_ok_button = true;
    conf.hide_cancel_button = true;
    conf.right_button1_label = "Quit";
    conf.menu_exit_keys = menu_keys;
    return conf;
}

void shut_down(main_window &w) {
    boxkit_end();
    // The entry point returns to its caller rather than ending the process,
    // so the previews still shown are released too.
    close_rows(w);
}

} // namespace

int run_main_window(main_window &w) {
    const boxkit_conf conf = menu_conf();
    std::string last_search; // the form of the next search starts with it
    for (;;) {
        boxkit_clear(0);
        const int code =
            boxkit_menu(&conf, menu_text, 0, 0, menu_list_height, w.row_count, w.rows, &w.focus);
        switch (code) {
        case BOXKIT_ERROR:
            die_boxkit();
        case BOXKIT_ESC:
        case BOXKIT_RIGHT1:
            shut_down(w);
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
            search_by_name(w, last_search);
            break;
        case boxkit_key_code('c'):
            show_configured(w);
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
