// Reads the documentation once per snapshot and attaches each documented
// parameter's text to its node. Each text is copied into the snapshot's arena
// once, however many nodes share it (one per network interface).
#include "platform/procfs/descriptions.h"

#include "platform/procfs/doc_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace mibscope::procfs {
namespace {

// The top-level directories that admin-guide/sysctl documents.
constexpr std::array<std::string_view, 7> guide_tops = {"abi",    "fs",   "kernel", "net",
                                                        "sunrpc", "user", "vm"};

bool has(const std::vector<std::string_view> &tops, std::string_view top) {
    return std::find(tops.begin(), tops.end(), top) != tops.end();
}

} // namespace

doc_index load_doc_index(std::string_view roots, std::string_view release,
                         const std::vector<std::string_view> &tops) {
    doc_index index;
    const std::string documentation = find_documentation(roots, release);
    if (documentation.empty())
        return index;
    std::string text;
    for (std::string_view top : guide_tops)
        if (has(tops, top) &&
            read_document(documentation + "/admin-guide/sysctl/" + std::string(top), text))
            index_sysctl_guide(index, top, text);
    if (has(tops, "net"))
        for (const std::string &document : networking_documents(documentation))
            if (read_document(document, text))
                index_networking(index, text);
    return index;
}

void attach_descriptions(oidtree_list *top, const doc_index &index, arena &mem) {
    if (top == nullptr || index.size() == 0)
        return;
    std::unordered_map<const std::string *, char *> copies;
    std::vector<oidtree_object *> pending;
    for (oidtree_object *n = top->first; n != nullptr; n = n->next)
        pending.push_back(n);
    while (!pending.empty()) {
        oidtree_object *node = pending.back();
        pending.pop_back();
        if (node->children != nullptr)
            for (oidtree_object *n = node->children->first; n != nullptr; n = n->next)
                pending.push_back(n);
        const std::string *text = index.lookup(node->name);
        if (text == nullptr)
            continue;
        char *&copy = copies[text];
        if (copy == nullptr) {
            copy = static_cast<char *>(mem.allocate(text->size() + 1, 1));
            std::memcpy(copy, text->c_str(), text->size() + 1);
        }
        node->description = copy;
    }
}

void describe_tree(oidtree_list *top, std::string_view roots, arena &mem) {
    if (top == nullptr || roots.empty())
        return;
    std::vector<std::string_view> tops;
    for (const oidtree_object *n = top->first; n != nullptr; n = n->next)
        tops.emplace_back(n->name);
    attach_descriptions(top, load_doc_index(roots, kernel_release(), tops), mem);
}

} // namespace mibscope::procfs
