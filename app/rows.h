// The rows the main window shows: parallel arrays with room for every node of
// the tree, how many of them are shown, and which one has the focus.
// Rows are the pre-order of the expanded part of the tree; navigation inserts
// and removes runs of them in place.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "platform/boxkit.h"
#include "platform/oidtree.h"

namespace mibscope {

// The main window's state, from the end of start-up until the program ends.
struct main_window {
    oidtree_list *tree;         // the snapshot, given back by close_rows
    int32_t node_count;         // N: nodes in the whole tree; room in each array
    boxkit_menuitem *rows;      // N entries; the first row_count are shown
    oidtree_object **row_nodes; // N entries, parallel to rows
    char **previews;            // N entries, parallel to rows: the value preview
                                // a row shows and owns, or null
    int32_t row_count;
    int32_t focus;
};

// Number of nodes in `list` and, recursively, below them; -1 when there are
// more than the arrays' signed 32-bit indexes can number.
int32_t count_nodes(const oidtree_list *list);

// Whether `node` has at least one child (a node with an empty child list is a leaf).
bool has_children(const oidtree_object *node);

// Whether `row` is the index of a shown row; with an empty tree none is.
bool shown_row(const main_window &w, int32_t row);

// Whether the focus names a shown row.
bool focus_on_row(const main_window &w);

// Writes every field of `row` from `node` according to the options. Returns
// the value preview the row's description points at when it shows one (values
// without descriptions): the caller owns it (std::free) while the row shows
// it. Null otherwise.
[[nodiscard]] char *fill_row(oidtree_object *node, boxkit_menuitem *row);

// Makes row `i` of `w` show `node`, the window keeping the row's preview.
void show_node(main_window &w, int32_t i, oidtree_object *node);

// Releases the value previews that rows `from` to `to` - 1 own.
void release_previews(main_window &w, int32_t from, int32_t to);

// Reads the value preview of a shown row anew when the row shows one (values
// shown without descriptions), after a write that may have changed it;
// otherwise does nothing.
void refresh_preview(main_window &w, int32_t row);

// Builds anew the shown rows of `changed`'s nodes, as if they had just
// entered the list, so that a value set from a list beside the tree (the
// filter's, the Configured list) shows in the tree too. The prefix stays: an
// expanded row keeps its label.
void refresh_rows(main_window &w, const std::unordered_set<const oidtree_object *> &changed);

// Fills one row per top-level node; row_count becomes their number, focus 0.
void fill_first_rows(main_window &w);

// Takes over `tree`, allocates the arrays with room for all its nodes and
// fills the first rows. Ends the program through die() when the arrays
// cannot be allocated.
void open_rows(main_window &w, oidtree_list *tree);

// Releases the previews still shown, the arrays and the tree; `w` is left empty.
void close_rows(main_window &w);

} // namespace mibscope
