// Finding parameters by name from the main window: Find ('/' and F3), the
// walk that collects the filter's matches, and the jump to a node.
#pragma once

#include <string>
#include <vector>

#include "app/name_pattern.h"
#include "app/rows.h"

namespace mibscope {

// Looks through the whole tree in pre-order, from just after the focused node
// round to the focused node itself, for the first node whose full name
// matches `text` as a pattern (app/name_pattern.h). Expands every collapsed
// ancestor of the match as Navigate does and focuses the match's row. False,
// with rows and focus unchanged, when no name matches or the text is empty.
bool find_by_name(main_window &w, const std::string &text);

// Find: asks for a pattern in a form that starts with `last_text`, keeps the
// accepted text there and finds the next node whose name matches it; a
// message box tells when none does. True when the focus moved to a match.
// An empty text, Cancel or ESC change nothing.
bool search_by_name(main_window &w, std::string &last_text);

// The one-field form in which Find and the filter ask for a pattern, with the
// caller's settings and text, starting with `initial`. Returns the code that
// closed it, with `value` set to the field's text; ends the program through
// die() when the dialog library fails.
int ask_pattern(const boxkit_conf &conf, const char *text, const std::string &initial,
                std::string &value);

// Expands every collapsed ancestor of `node` as Navigate does and focuses its
// row. False, with rows and focus unchanged, when `node` is not in the tree.
bool focus_node(main_window &w, const oidtree_object *node);

// Every node without children, in pre-order, whose full name matches
// `pattern`, or (with `in_descriptions`) whose name or description does.
std::vector<oidtree_object *> matching_parameters(oidtree_list *tree, const name_pattern &pattern,
                                                  bool in_descriptions);

} // namespace mibscope
