// The parameter list: a menu of the caller's rows, and the buttons and keys
// that act on the focused row.
#include "app/parameter_list.h"

#include <algorithm>
#include <cstdlib>

#include "app/die.h"
#include "platform/boxkit.h"
#include "values/properties.h"
#include "values/set_value.h"
#include "values/value_text.h"

namespace mibscope {
namespace {

// As many rows as the main window shows, so that the two look alike.
constexpr unsigned list_height = 30;

constexpr const char *default_help =
    "The list shows the parameters you chose, each with its value as it was when the list "
    "opened.\n\n"
    "Keys:\n"
    " \\ZbUp / Down\\Zn: Select a parameter.\n"
    " \\ZbPageUp / PageDown\\Zn, \\ZbHome\\Zn, \\ZbEnd\\Zn: Scroll.\n"
    " \\ZbLeft / Right\\Zn: Move focus between the buttons.\n"
    " \\ZbESC\\Zn: Back to the tree, unchanged.\n\n"
    "Buttons:\n"
    " \\Zb[Go To]\\Zn: Close the list and show the parameter in the tree.\n"
    " \\Zb[Properties]\\Zn: Open a dialog displaying details of the parameter.\n"
    " \\Zb[Set Value]\\Zn: Open a form to assign a new value to the parameter; its row then "
    "shows the value read again.\n"
    " \\Zb[Back]\\Zn: Back to the tree, unchanged.";

} // namespace

// Starts from boxkit_initconf's defaults and overrides them; with OK and Cancel hidden, the menu's
// buttons are the three left ones and one right one, returned as BOXKIT_LEFT1 to BOXKIT_LEFT3 and
// BOXKIT_RIGHT1, the codes that run_parameter_list and the main window dispatch on.
boxkit_conf node_menu_conf(const char *title, const char *help_text, const char *first_button,
                           const char *last_button) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.title = title;
    conf.top_margin = 1;
    conf.bottom_margin = 1;
    conf.esc_enabled = true;
    conf.help_text = help_text;
    conf.markup = true;
    conf.menu_align_left = true;
    conf.menu_button_shortcuts = true;
    conf.left_button1_label = first_button;
    conf.left_button2_label = "Properties";
    conf.left_button3_label = "Set Value";
    conf.hide_ok_button = true;
    conf.hide_cancel_button = true;
    conf.right_button1_label = last_button;
    conf.menu_question_mark_help = true;
    return conf;
}

namespace {

// The caller's keys become the menu's exit keys, so pressing one closes the menu with its code
// instead of acting inside it.
boxkit_conf list_conf(const parameter_list &list) {
    boxkit_conf conf = node_menu_conf(
        list.title, list.help_text != nullptr ? list.help_text : default_help, "Go To", "Back");
    conf.menu_exit_keys = list.extra_keys;
    conf.menu_exit_function_keys = list.extra_function_keys;
    return conf;
}

// The menu's rows point into the list's texts; built anew for each pass,
// since a caller's key or Set Value may have changed them.
void fill_items(const parameter_list &list, std::vector<boxkit_menuitem> &items,
                std::vector<oidtree_object *> &nodes) {
    // The vectors are reused across passes; nodes runs parallel to items, so the focused index
    // serves both, and show_properties and set_value take them as arrays plus an index, as the
    // main window passes its rows and row_nodes.
    items.resize(list.rows.size());
    nodes.resize(list.rows.size());
    for (size_t i = 0; i < list.rows.size(); ++i) {
        const parameter_list_row &row = list.rows[i];
        items[i] = boxkit_menuitem{
            .prefix = row.prefix.c_str(),
            .selected = false,
            .depth = 0,
            .name = row.name.empty() ? row.node->name : row.name.c_str(),
            .description = row.column.c_str(),
            .bottom_text = row.bottom.empty() ? row.node->name : row.bottom.c_str(),
        };
        nodes[i] = row.node;
    }
}

// A function key counts only when its bit is set, e.g. F4 gives BOXKIT_FUNCTION_KEY_BASE + 4 and
// needs bit 4; any character code counts whenever extra_keys is set, without checking which
// character it is.
bool callers_code(const parameter_list &list, int code) {
    if (code >= BOXKIT_FUNCTION_KEY_BASE)
        return (list.extra_function_keys &
                boxkit_function_key_bit(code - BOXKIT_FUNCTION_KEY_BASE)) != 0;
    return code >= BOXKIT_KEY_BASE && list.extra_keys != nullptr;
}

} // namespace

oidtree_object *run_parameter_list(parameter_list &list) {
    const boxkit_conf conf = list_conf(list);
    std::vector<boxkit_menuitem> items;
    std::vector<oidtree_object *> nodes;
    // The rows are checked on each pass because on_key may empty them; then the loop ends and null
    // is returned.
    while (!list.rows.empty()) {
        fill_items(list, items, nodes);
        // boxkit_menu takes an int count, so more rows than INT32_MAX are cut to that many.
        const int count = static_cast<int>(std::min<size_t>(items.size(), INT32_MAX));
        // The stored focus may lie past the end after on_key removed rows: focus 7 with 3 rows
        // opens on row 2.
        int focus = static_cast<int>(std::min<size_t>(list.focus, static_cast<size_t>(count - 1)));
        boxkit_clear(0);
        const int code = boxkit_menu(&conf, list.text != nullptr ? list.text : "", 0, 0,
                                     list_height, count, items.data(), &focus);
        if (code == BOXKIT_ERROR)
            die_boxkit();
        // Clamped again so that row indexes list.rows whatever focus the menu hands back; count -
        // 1 is at least 0 here because the rows are not empty.
        list.focus = static_cast<size_t>(std::clamp(focus, 0, count - 1));
        const size_t row = list.focus;
        switch (code) {
        case BOXKIT_ESC:
        case BOXKIT_RIGHT1:
            return nullptr;
        case BOXKIT_LEFT1:
            if (list.rows[row].node == nullptr)
                break; // a caller's note: nowhere to go
            return list.rows[row].node;
        case BOXKIT_LEFT2:
            if (list.rows[row].node != nullptr)
                show_properties(items.data(), nodes.data(), static_cast<int32_t>(row));
            break;
        case BOXKIT_LEFT3:
            if (list.rows[row].node == nullptr)
                break;
            // Only a value the kernel took needs its row and the tree read anew.
            if (set_value(nodes.data(), static_cast<int32_t>(row)) && list.after_set_value)
                list.after_set_value(list.rows[row]);
            break;
        default:
            if (!list.on_key || !callers_code(list, code))
                break; // no handler: the next pass shows the list unchanged
            switch (list.on_key(code, list, row)) {
            case list_step::stay:
                break;
            case list_step::go_to:
                // on_key may have moved the focus or changed the rows, so the index is checked
                // against the rows as they now stand.
                return list.focus < list.rows.size() ? list.rows[list.focus].node : nullptr;
            case list_step::close:
                return nullptr;
            }
            break;
        }
    }
    return nullptr;
}

// A nonzero result of value_preview is taken as an allocation failure; a null preview gives an
// empty column, and the allocated text is freed once copied into the string.
std::string value_column(const oidtree_object *node) {
    char *preview = nullptr;
    if (value_preview(node, &preview) != 0)
        die_errno("alloc memory getting preview value");
    std::string text = preview != nullptr ? preview : "";
    std::free(preview);
    return text;
}

} // namespace mibscope
