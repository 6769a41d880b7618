// Finding a parameter by name: a walk over the whole tree, the rows of the
// match's ancestors expanded through navigation, and the form that asks for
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
constexpr const char *form_text = "Part of a parameter name:";
constexpr uint32_t field_width = 40;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether name character `n` matches text character `t` (already lowered).
bool same_char(char n, char t) {
    return lower(n) == t || (t == '.' && n == '/');
}

// Whether `name` contains `part` (lowered), as find_by_name compares.
bool name_contains(const char *name, const std::string &part) {
    const size_t n = part.size();
    for (const char *start = name; *start != '\0'; ++start) {
        size_t i = 0;
        while (i < n && start[i] != '\0' && same_char(start[i], part[i]))
            ++i;
        if (i == n)
            return true;
        if (start[i] == '\0')
            return false; // fewer characters left than the part has
    }
    return n == 0;
}

// The nodes from the top level down to a match, the match last.
using node_path = std::vector<oidtree_object *>;

// The path of the first node in pre-order after `focused` (null: from the
// first node) whose name contains `part`, wrapping round to `focused`
// itself; empty when there is none.
node_path find_path(oidtree_list *tree, const oidtree_object *focused, const std::string &part) {
    node_path path;    // the walk's current node and its ancestors
    node_path wrapped; // the first match up to and including `focused`
    bool past_focus = focused == nullptr;
    oidtree_object *node = tree->first;
    while (node != nullptr) {
        path.push_back(node);
        if (name_contains(node->name, part)) {
            if (past_focus && node != focused)
                return path;
            if (wrapped.empty())
                wrapped = path;
        }
        if (node == focused)
            past_focus = true;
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
    return wrapped;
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

    boxkit_formitem field{};
    field.label = "";
    field.initial_text = last_text.c_str();
    field.field_width = field_width;
    field.flags = BOXKIT_FIELD_CURSOR_AT_END | BOXKIT_FIELD_EXTEND;

    const int code = boxkit_form(&conf, form_text, 0, 0, 0, 1, &field, nullptr);
    if (code == BOXKIT_ERROR) {
        std::free(field.value);
        die_boxkit();
    }
    const bool accepted = code == BOXKIT_OK && field.value != nullptr;
    if (accepted)
        text = field.value;
    std::free(field.value);
    return accepted;
}

void show_no_match(const std::string &text) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.esc_enabled = true;
    const std::string message = "No parameter name contains \"" + text + "\"";
    if (boxkit_msgbox(&conf, message.c_str(), 0, 0) == BOXKIT_ERROR)
        die_boxkit();
}

} // namespace

bool find_by_name(main_window &w, const std::string &text) {
    if (w.tree == nullptr || text.empty())
        return false;
    std::string part = text;
    for (char &c : part)
        c = lower(c);
    const oidtree_object *focused = focus_on_row(w) ? w.row_nodes[w.focus] : nullptr;
    const node_path path = find_path(w.tree, focused, part);
    return !path.empty() && show_path(w, path);
}

void search_by_name(main_window &w, std::string &last_text) {
    std::string text;
    if (!ask_text(last_text, text) || text.empty())
        return;
    last_text = text;
    if (!find_by_name(w, text))
        show_no_match(text);
}

} // namespace mibscope
