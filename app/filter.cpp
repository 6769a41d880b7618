// The filter: the form for a pattern, the walk for its matches, and their
// list with values.
#include "app/filter.h"

#include <unordered_set>

#include "app/die.h"
#include "app/name_pattern.h"
#include "app/parameter_list.h"
#include "app/search.h"
#include "platform/boxkit.h"
#include "values/kernel_text.h"

namespace mibscope {
namespace {

constexpr const char *form_title = " Filter ";
constexpr const char *form_text =
    "Part of a parameter name, or a pattern with * and ? for the whole name.\n"
    "\\Zb[Names]\\Zn looks in full names, \\Zb[Descriptions]\\Zn in descriptions too.";
constexpr uint32_t field_width = 40;

// The accepted text and where to look.
struct filter_request {
    std::string text;
    bool in_descriptions;
};

// Asks for the pattern; false when the form was left with ESC.
bool ask_filter(const std::string &last_text, filter_request &request) {
    // Names is the OK button and Descriptions the first right button. Cancel is hidden, so ESC is
    // the only way out.
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.title = form_title;
    conf.esc_enabled = true;
    conf.markup = true;
    conf.ok_button_label = "Names";
    conf.hide_cancel_button = true; // ESC cancels
    conf.right_button1_label = "Descriptions";

    std::string value;
    // The field starts with the last accepted pattern.
    const int code = ask_pattern(conf, form_text, last_text, value);
    // ESC and any code other than the two buttons leave request unchanged and report no filter.
    if (code != BOXKIT_OK && code != BOXKIT_RIGHT1)
        return false;
    // Only the Descriptions button widens the search to descriptions.
    request = {value, code == BOXKIT_RIGHT1};
    return true;
}

void show_none(const filter_request &request) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.esc_enabled = true;
    const std::string message =
        std::string(request.in_descriptions ? "No parameter name or description matches \""
                                            : "No parameter name matches \"") +
        request.text + "\"";
    // A failing message box ends the program with the library's error text.
    if (boxkit_msgbox(&conf, message.c_str(), 0, 0) == BOXKIT_ERROR)
        die_boxkit();
}

} // namespace

bool filter_parameters(main_window &w, filter_state &state) {
    filter_request request;
    // An accepted empty pattern is treated like ESC and does not replace last_text.
    if (!ask_filter(state.last_text, request) || request.text.empty())
        return false;
    // Kept even when nothing matches, so the next form starts with it.
    state.last_text = request.text;
    const std::vector<oidtree_object *> matches =
        matching_parameters(w.tree, make_pattern(request.text), request.in_descriptions);
    if (matches.empty()) {
        show_none(request);
        return false;
    }

    parameter_list list;
    list.title = form_title;
    // The list text uses markup, so the user's pattern is escaped and shown in bold.
    const std::string text =
        std::to_string(matches.size()) + (matches.size() == 1 ? " parameter" : " parameters") +
        (request.in_descriptions ? " by name or description: \\Zb" : " by name: \\Zb") +
        markup_literal(request.text) + "\\Zn";
    // text lives until the function returns, which is after run_parameter_list has finished with
    // the pointer.
    list.text = text.c_str();
    list.rows.reserve(matches.size());
    for (oidtree_object *node : matches)
        list.rows.push_back({.node = node, .column = value_column(node)});
    std::unordered_set<const oidtree_object *> changed; // written through Set Value
    // After Set Value, the row's value is read again and the node is recorded for the main window.
    list.after_set_value = [&changed](parameter_list_row &row) {
        row.column = value_column(row.node);
        changed.insert(row.node);
    };

    const oidtree_object *chosen = run_parameter_list(list);
    // Runs even when the list was left without choosing, so written values show in the tree.
    refresh_rows(w, changed);
    return chosen != nullptr && focus_node(w, chosen);
}

} // namespace mibscope
