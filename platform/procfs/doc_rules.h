// Descriptions that the kernel's documentation gives a parameter under
// another name than its own: each rule states the documented name it reads
// and the parameter it gives the text to, and none guesses from a part of a
// name or from a leaf name alone.
#pragma once

#include "platform/procfs/doc_index.h"

#include <functional>
#include <string>
#include <string_view>

namespace mibscope::procfs {

// How a parameter found its description.
enum class doc_rule {
    none,      // no description
    own,       // its own entry, or the entry for any interface in its place
    misspelt,  // its entry under a known misspelling of its name
    device,    // the default or all entry of its directory (neigh, conf)
    moved,     // an entry filed under another directory than its own
    ipv4_twin, // the IPv4 parameter of the same name (the text says so)
};

struct doc_found {
    const std::string *text = nullptr;
    doc_rule rule = doc_rule::none;
    std::string documented; // the name whose entry gave the text
};

// Whether a full name is a node of the tree being described.
using is_node_fn = std::function<bool(std::string_view)>;

// The description of the parameter `name` of a tree in which `is_node` tells
// the nodes: its own entry first, then the rules in the order of doc_rule.
// A text made for the parameter (an IPv6 twin's) is kept in `index`.
doc_found find_description(std::string_view name, const doc_index &index,
                           const is_node_fn &is_node);

} // namespace mibscope::procfs
