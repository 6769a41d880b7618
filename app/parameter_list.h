// A flat list of chosen parameters beside the tree: one menu row per node,
// with a second column the caller fills (a value, or any text), the node's
// full name on the bottom line, and buttons to go to the row's node in the
// tree, to show its properties and to set its value. The filter's results
// use it; any other list of parameters can, with texts and keys of its own.
//
//   parameter_list list;
//   list.title = " Filter ";
//   for (oidtree_object *node : matches)
//       list.rows.push_back({.node = node, .column = value_column(node)});
//   oidtree_object *chosen = run_parameter_list(list);
//   if (chosen != nullptr)
//       focus_node(w, chosen); // app/search.h
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/boxkit.h"
#include "platform/oidtree.h"

namespace mibscope {

// One row. Every text is drawn literally.
struct parameter_list_row {
    oidtree_object *node = nullptr; // null: a caller's note (a row that names no
                                    // parameter: it needs `name` and `bottom`, and Go To,
                                    // Properties and Set Value do nothing on it)
    std::string column{};           // the second column: a value, or the caller's text
    std::string prefix{};           // drawn before the name (a mark); empty for none
    std::string name{};             // empty: the node's full name
    std::string bottom{};           // the bottom line while the row has focus; empty: the full name
};

// What a caller's key (see parameter_list::on_key) asks the list to do next.
enum class list_step {
    stay,  // open the list again, on the same row (the rows may have changed)
    go_to, // close the list and go to the focused row's node in the tree
    close, // close the list, going nowhere
};

struct parameter_list {
    const char *title = nullptr;     // null: none
    const char *text = nullptr;      // the text above the rows; markup (\Zb, \Zn) allowed
    const char *help_text = nullptr; // F1 and '?'; null: the list's own help
    std::vector<parameter_list_row> rows;
    size_t focus = 0; // in and out: the focused row

    // Keys of the caller's, besides the list's own: ASCII characters, and
    // function keys as a bit set (bit n for Fn, as boxkit_conf's
    // menu_exit_function_keys). Each closes the menu and calls `on_key`
    // with boxkit_key_code(c) or boxkit_function_key_code(n), the list and
    // the focused row's index; the answer says what the list does next.
    const char *extra_keys = nullptr;
    uint32_t extra_function_keys = 0;
    std::function<list_step(int code, parameter_list &list, size_t row)> on_key{};

    // Called after Set Value on row `row` when the kernel took the value
    // (wholly or in part), so the caller can show the value that is now in
    // the kernel; null: the row is left as it was.
    std::function<void(parameter_list_row &row)> after_set_value{};
};

// The settings the tree's menu and a parameter list share: the title and
// help, markup on, ESC closes, `first_button` then Properties and Set Value
// on the left, `last_button` on the right, shortcut letters and '?' for help.
boxkit_conf node_menu_conf(const char *title, const char *help_text, const char *first_button,
                           const char *last_button);

// Runs the list until the user goes to a node (Enter on "Go To", or a
// caller's key answering go_to) or leaves it (ESC, "Back", or close). Returns
// the node to go to, or null. Properties and Set Value open on the focused
// row and return to the list. The rows are read only while the list runs;
// an empty list opens no menu and returns null. Ends the program through
// die() when the dialog library fails.
oidtree_object *run_parameter_list(parameter_list &list);

// The second column of a value list: the node's value as the main window's
// value column shows it (the text of value_preview). Reads the value once.
std::string value_column(const oidtree_object *node);

} // namespace mibscope
