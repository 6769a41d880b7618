// The documentation parser: any text, read as an admin-guide/sysctl document,
// as a networking sysctl document and as a document that names parameters by
// full name, and cleaned as reStructuredText; the rules that give misfiled
// entries to their parameters, on a small fixed tree.
//
// Invariants: nothing crashes or reads out of bounds; a cleaned text has no
// blank line at its start or end and never two in a row; every description in
// the index is non-empty plain text of the same shape; a name is found only
// under a key the document could have produced (a full name below its top);
// no top-level directory and no directory of the tree is described by a
// rule; a rule's text comes from an entry of the same last component (or the
// one known misspelling), never from another leaf.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/procfs/doc_index.h"
#include "platform/procfs/doc_rules.h"
#include "platform/procfs/rst_text.h"
#include "tests/fuzz/fuzz_check.h"

using fuzz::require;

namespace {

void check_shape(const std::string &text) {
    require(!text.starts_with('\n') && !text.ends_with('\n'), "no blank line at either end");
    require(text.find("\n\n\n") == std::string::npos, "never two blank lines in a row");
}

std::string_view leaf_of(std::string_view name) {
    return name.substr(name.rfind('.') + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace mibscope::procfs;
    const std::string_view rst(reinterpret_cast<const char *>(data), size);
    check_shape(rst_to_text(rst));

    doc_index index;
    index_sysctl_guide(index, "kernel", rst);
    index_networking(index, rst);
    index_named_entries(index, "kernel", rst);
    for (const char *name :
         {"kernel.panic", "kernel.hostname", "kernel.keys.maxkeys", "net.ipv4.ip_forward",
          "net.ipv4.conf.eth0.forwarding", "net.ipv6.conf.all.forwarding", "net.mptcp.enabled",
          "kernel", "net", "", "."}) {
        const std::string *text = index.lookup(name);
        if (text == nullptr)
            continue;
        require(!text->empty(), "a description is never empty");
        check_shape(*text);
        const std::string_view n(name);
        require(n.starts_with("kernel.") || n.starts_with("net."),
                "only names below a documented top level are described");
    }

    static const std::set<std::string_view> tree = {"net",
                                                    "net.core",
                                                    "net.core.somaxconn",
                                                    "net.ipv4",
                                                    "net.ipv4.route",
                                                    "net.ipv4.route.min_pmtu",
                                                    "net.ipv4.conf",
                                                    "net.ipv4.conf.eth0",
                                                    "net.ipv4.conf.eth0.bc_forwarding",
                                                    "net.ipv4.neigh",
                                                    "net.ipv4.neigh.eth0",
                                                    "net.ipv4.neigh.eth0.mcast_solicit",
                                                    "net.ipv4.cipso_rbm_strictvalid",
                                                    "net.ipv6",
                                                    "net.ipv6.conf",
                                                    "net.ipv6.conf.eth0",
                                                    "net.ipv6.conf.eth0.seg6_enabled",
                                                    "net.ipv6.neigh",
                                                    "net.ipv6.neigh.eth0",
                                                    "net.ipv6.neigh.eth0.mcast_solicit",
                                                    "net.mptcp",
                                                    "net.mptcp.enabled"};
    const is_node_fn is_node = [](std::string_view n) { return tree.contains(n); };
    for (std::string_view name : tree) {
        const doc_found f = find_description(name, index, is_node);
        if (f.text == nullptr || f.rule == doc_rule::own)
            continue;
        require(name.find('.') != std::string_view::npos, "no top level is described by a rule");
        require(!f.text->empty(), "a rule's description is never empty");
        require(leaf_of(f.documented) == leaf_of(name) || f.rule == doc_rule::misspelt,
                "a rule keeps the last component of the name");
    }
    return 0;
}
