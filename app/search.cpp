// Finding parameters by name: a walk over the whole tree, the rows of a
// node's ancestors expanded through navigation, and the form that asks for
// the text.
#include "app/search.h"

#include <cstdlib>
#include <vector>

#include "app/die.h"
#include "app/navigation.h"
#include "platform/boxkit.h"

namespace mibscope {
namespace {

constexpr const char *form_title = " Find ";
constexpr const char *form_text = "Part of a parameter name, or a pattern with * and ?:";
constexpr uint32_t field_width = 40;

// The nodes from the top level down to a node, the node last.
using node_path = std::vector<oidtree_object *>;

// Calls visit(path) for each node of the tree in pre-order, with the path
// from the top level down to it, until visit returns true.
template <class Visit> void walk_paths(oidtree_list *tree, Visit visit) {
    node_path path;
    oidtree_object *node = tree->first;
    while (node != nullptr) {
        path.push_back(node);
        if (visit(static_cast<const node_path &>(path)))
            return;
        if (has_children(node)) {
            node = node->children->first;
            continue;
        }
        node = nullptr;
        while (node == nullptr && !path.empty()) {
            node = path.back()->next;
            path.pop_back();
        }
    }
}

// The path of the first node in pre-order after `focused` (null: from the
// first node) whose name matches `pattern`, wrapping round to `focused`
// itself; empty when there is none.
node_path find_path(oidtree_list *tree, const oidtree_object *focused,
                    const name_pattern &pattern) {
    node_path found;
    node_path wrapped; // the first match up to and including `focused`
    bool past_focus = focused == nullptr;
    walk_paths(tree, [&](const node_path &path) {
        oidtree_object *node = path.back();
        if (pattern_matches(pattern, node->name)) {
            if (past_focus && node != focused) {
                found = path;
                return true;
            }
            if (wrapped.empty())
                wrapped = path;
        }
        if (node == focused)
            past_focus = true;
        return false;
    });
    return found.empty() ? wrapped : found;
}

// The path of `target`; empty when it is not in the tree.
node_path path_to(oidtree_list *tree, const oidtree_object *target) {
    node_path found;
    walk_paths(tree, [&](const node_path &path) {
        if (path.back() != target)
            return false;
        found = path;
        return true;
    });
    return found;
}

// The row at or after `from` that shows `node`, or -1.
int32_t row_of(const main_window &w, const oidtree_object *node, int32_t from) {
    for (int32_t i = from; i < w.row_count; ++i)
        if (w.row_nodes[i] == node)
            return i;
    return -1;
}

// Expands each ancestor on `path` top down and focuses the last node's row.
// A child's row follows its parent's, so each look starts there.
bool show_path(main_window &w, const node_path &path) {
    int32_t row = -1;
    for (size_t k = 0; k < path.size(); ++k) {
        row = row_of(w, path[k], row + 1);
        if (row < 0)
            return false;
        if (k + 1 < path.size())
            expand_row(w, row);
    }
    w.focus = row;
    return true;
}

// Asks for the text; true with `text` set when the form was accepted.
bool ask_text(const std::string &last_text, std::string &text) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.title = form_title;
    conf.esc_enabled = true;
    std::string value;
    if (ask_pattern(conf, form_text, last_text, value) != BOXKIT_OK)
        return false;
    text = value;
    return true;
}

void show_no_match(const std::string &text) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.esc_enabled = true;
    const char *how = make_pattern(text).glob ? "matches" : "contains";
    const std::string message = std::string("No parameter name ") + how + " \"" + text + "\"";
    if (boxkit_msgbox(&conf, message.c_str(), 0, 0) == BOXKIT_ERROR)
        die_boxkit();
}

} // namespace

bool find_by_name(main_window &w, const std::string &text) {
    if (w.tree == nullptr || text.empty())
        return false;
    const oidtree_object *focused = focus_on_row(w) ? w.row_nodes[w.focus] : nullptr;
    const node_path path = find_path(w.tree, focused, make_pattern(text));
    return !path.empty() && show_path(w, path);
}

bool search_by_name(main_window &w, std::string &last_text) {
    std::string text;
    if (!ask_text(last_text, text) || text.empty())
        return false;
    last_text = text;
    if (find_by_name(w, text))
        return true;
    show_no_match(text);
    return false;
}

int ask_pattern(const boxkit_conf &conf, const char *text, const std::string &initial,
                std::string &value) {
    boxkit_formitem field{};
    field.label = "";
    field.initial_text = initial.c_str();
    field.field_width = field_width;
    // The last text is selected: typing replaces it, Enter repeats it.
    field.flags = BOXKIT_FIELD_CURSOR_AT_END | BOXKIT_FIELD_EXTEND | BOXKIT_FIELD_SELECTED;

    const int code = boxkit_form(&conf, text, 0, 0, 0, 1, &field, nullptr);
    if (code == BOXKIT_ERROR) {
        std::free(field.value);
        die_boxkit();
    }
    value = field.value != nullptr ? field.value : "";
    std::free(field.value);
    return code;
}

bool focus_node(main_window &w, const oidtree_object *node) {
    if (w.tree == nullptr || node == nullptr)
        return false;
    const node_path path = path_to(w.tree, node);
    return !path.empty() && show_path(w, path);
}

std::vector<oidtree_object *> matching_parameters(oidtree_list *tree, const name_pattern &pattern,
                                                  bool in_descriptions) {
    std::vector<oidtree_object *> found;
    if (tree == nullptr)
        return found;
    walk_paths(tree, [&](const node_path &path) {
        oidtree_object *node = path.back();
        if (!has_children(node) &&
            (pattern_matches(pattern, node->name) ||
             (in_descriptions && pattern_found_in(pattern, node->description))))
            found.push_back(node);
        return false;
    });
    return found;
}

} // namespace mibscope
