// The shown rows: building a row from a node, the previews rows own, and the
// arrays' opening and closing.
#include "app/rows.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/die.h"
#include "app/options.h"
#include "values/value_text.h"

namespace mibscope {

// Counts every node under list, depth first: two top nodes, the first with three children, give 5.
int32_t count_nodes(const oidtree_list *list) {
    // Counted wide and checked, so that a tree too large for the row arrays'
    // signed 32-bit indexes gives -1 instead of a wrapped count.
    int64_t total = 0;
    for (const oidtree_object *node = list->first; node != nullptr; node = node->next) {
        ++total;
        if (has_children(node)) {
            const int32_t below = count_nodes(node->children);
            if (below < 0)
                return -1;
            total += below;
        }
        if (total > INT32_MAX)
            return -1;
    }
    return static_cast<int32_t>(total);
}

// A node whose children list exists but is empty counts as a leaf.
bool has_children(const oidtree_object *node) {
    return node->children != nullptr && node->children->first != nullptr;
}

bool shown_row(const main_window &w, int32_t row) {
    return row >= 0 && row < w.row_count;
}

bool focus_on_row(const main_window &w) {
    return shown_row(w, w.focus);
}

// Frees the previews of rows from up to but not including to, and nulls each pointer, so
// refresh_preview later skips those rows and a second release frees nothing twice.
void release_previews(main_window &w, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        std::free(w.previews[i]);
        w.previews[i] = nullptr;
    }
}

// Returns the preview it allocated, which the caller stores in previews and owns, or null when the
// description points at text the row does not own.
char *fill_row(oidtree_object *node, boxkit_menuitem *row) {
    row->prefix = has_children(node) ? opts.expandable_label : opts.leaf_label;
    row->selected = false;
    // A level-1 node gets depth 0; a level-3 node with indent 2 gets depth 4.
    row->depth = (static_cast<uint32_t>(node->level) - 1u) * opts.indent;

    if (opts.full_names) {
        row->name = node->name;
        row->bottom_text = "";
    } else {
        // The short name keeps its dot, so net.inet.ip shows as .ip, and the full name moves to
        // the bottom line.
        const char *last_dot = std::strrchr(node->name, '.');
        row->name = last_dot != nullptr ? last_dot : node->name;
        row->bottom_text = node->name;
    }

    if (opts.show_descriptions) {
        // A description containing a newline shows too_long_text instead.
        row->description =
            std::strchr(node->description, '\n') != nullptr ? too_long_text : node->description;
    } else if (opts.show_values) {
        char *preview = nullptr;
        if (value_preview(node, &preview) != 0)
            die_errno("alloc memory getting preview value");
        row->description = preview;
        return preview;
    } else {
        row->description = "";
    }
    return nullptr;
}

void show_node(main_window &w, int32_t i, oidtree_object *node) {
    w.row_nodes[i] = node;
    w.previews[i] = fill_row(node, &w.rows[i]);
}

// Only rows that own a preview, those made with the value column, are read again; the new text is
// fetched before the old one is freed, and the row's description follows it.
void refresh_preview(main_window &w, int32_t row) {
    if (!shown_row(w, row) || w.previews[row] == nullptr)
        return;
    char *preview = nullptr;
    if (value_preview(w.row_nodes[row], &preview) != 0)
        die_errno("alloc memory getting preview value");
    std::free(w.previews[row]);
    w.previews[row] = preview;
    w.rows[row].description = preview;
}

// Each shown row is looked up in changed; rows of collapsed subtrees are not shown and have no
// preview to refresh.
void refresh_rows(main_window &w, const std::unordered_set<const oidtree_object *> &changed) {
    if (changed.empty())
        return;
    for (int32_t i = 0; i < w.row_count; ++i)
        if (changed.count(w.row_nodes[i]) != 0)
            refresh_preview(w, i);
}

// Shows only the top-level nodes, each with a collapsed or leaf prefix, with the focus on the
// first row.
void fill_first_rows(main_window &w) {
    int32_t i = 0;
    for (oidtree_object *node = w.tree->first; node != nullptr; node = node->next, ++i)
        show_node(w, i, node);
    w.row_count = i;
    w.focus = 0;
}

// The arrays get one entry per node of the whole tree, which lets expand assume room for any
// subtree; calloc leaves every preview null.
void open_rows(main_window &w, oidtree_list *tree) {
    const int32_t node_count = count_nodes(tree);
    if (node_count < 0) {
        errno = ENOMEM;
        die_errno("alloc main window menu items");
    }
    // Room for at least one entry, so that an empty tree's zero-size
    // allocation is never mistaken for a failure.
    const size_t room = node_count > 0 ? static_cast<size_t>(node_count) : 1;
    auto *rows = static_cast<boxkit_menuitem *>(std::calloc(room, sizeof(boxkit_menuitem)));
    if (rows == nullptr)
        die_errno("alloc main window menu items");
    auto *row_nodes = static_cast<oidtree_object **>(std::calloc(room, sizeof(oidtree_object *)));
    if (row_nodes == nullptr)
        die_errno("alloc index [menu item -> tree node]");
    // The previews are a part of the menu items, reported as such.
    auto *previews = static_cast<char **>(std::calloc(room, sizeof(char *)));
    if (previews == nullptr)
        die_errno("alloc main window menu items");

    w = main_window{
        .tree = tree,
        .node_count = node_count,
        .rows = rows,
        .row_nodes = row_nodes,
        .previews = previews,
        .row_count = 0,
        .focus = 0,
    };
    fill_first_rows(w);
}

// Only the shown rows' previews are freed here, since collapse already released those of the rows
// it removed.
void close_rows(main_window &w) {
    release_previews(w, 0, w.row_count);
    std::free(w.previews);
    std::free(w.row_nodes);
    std::free(w.rows);
    if (w.tree != nullptr)
        oidtree_freemib(w.tree);
    w = main_window{};
}

} // namespace mibscope
