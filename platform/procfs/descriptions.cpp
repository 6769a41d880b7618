// Reads the documentation once per snapshot and attaches each documented
// parameter's text to its node. Each text is copied into the snapshot's arena
// once, however many nodes share it (one per network interface).
#include "platform/procfs/descriptions.h"

#include "platform/procfs/doc_files.h"
#include "platform/procfs/doc_rules.h"
#include "platform/procfs/signals_blocked.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace mibscope::procfs {
namespace {

// The top-level directories that admin-guide/sysctl documents.
constexpr std::array<std::string_view, 7> guide_tops = {"abi",    "fs",   "kernel", "net",
                                                        "sunrpc", "user", "vm"};

// Documents about something else that document some parameters below one
// top-level directory by their full names.
struct named_document {
    std::string_view path; // below Documentation, without ".rst"
    std::string_view top;
};
constexpr std::array<named_document, 8> named_documents = {{
    {"admin-guide/xfs", "fs"},
    {"security/keys/core", "kernel"},
    {"userspace-api/seccomp_filter", "kernel"},
    {"filesystems/devpts", "kernel"},
    {"scheduler/sched-rt-group", "kernel"},
    {"scheduler/sched-bwc", "kernel"},
    {"networking/scaling", "net"},
    {"userspace-api/mfd_noexec", "vm"},
}};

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
    std::size_t budget = max_documentation_bytes;
    for (std::string_view top : guide_tops)
        if (has(tops, top) &&
            read_document(documentation + "/admin-guide/sysctl/" + std::string(top), text, &budget))
            index_sysctl_guide(index, top, text);
    if (has(tops, "net"))
        for (const std::string &document : networking_documents(documentation))
            if (read_document(document, text, &budget))
                index_networking(index, text);
    // Read last: the sysctl documents' own entries come first.
    for (const named_document &d : named_documents)
        if (has(tops, d.top) &&
            read_document(documentation + '/' + std::string(d.path), text, &budget))
            index_named_entries(index, d.top, text);
    return index;
}

void attach_descriptions(oidtree_list *top, const doc_index &index, arena &mem) {
    if (top == nullptr || index.size() == 0)
        return;
    std::vector<oidtree_object *> nodes;
    for (oidtree_object *n = top->first; n != nullptr; n = n->next)
        nodes.push_back(n);
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k]->children != nullptr)
            for (oidtree_object *n = nodes[k]->children->first; n != nullptr; n = n->next)
                nodes.push_back(n);
    std::unordered_set<std::string_view> names;
    names.reserve(nodes.size());
    for (const oidtree_object *n : nodes)
        names.insert(n->name);
    const is_node_fn is_node = [&names](std::string_view name) { return names.contains(name); };

    std::unordered_map<const std::string *, char *> copies;
    for (oidtree_object *node : nodes) {
        // The rules describe parameters, never directories.
        const std::string *text = node->children != nullptr
                                      ? index.lookup(node->name)
                                      : find_description(node->name, index, is_node).text;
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

description_loader::description_loader(const char *root, const char *doc_roots) {
    if (root == nullptr || doc_roots == nullptr || doc_roots[0] == '\0')
        return;
    root_ = root;
    doc_roots_ = doc_roots;
    try {
        const signals_blocked blocked;
        thread_ = std::thread([this] { load(); });
    } catch (const std::system_error &) {
        // No thread: attach() reads the documentation itself.
    }
}

description_loader::~description_loader() {
    if (thread_.joinable())
        thread_.join();
}

void description_loader::load() {
    // Only the names of the top-level directories are needed, to choose the
    // documents: read them here rather than wait for the tree.
    // Nothing may escape the thread: a failure leaves the index empty.
    try {
        std::vector<std::string> names;
        if (DIR *dir = opendir(root_.c_str())) {
            const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, closedir);
            while (const dirent *d = readdir(dir))
                if (d->d_name[0] != '.')
                    names.emplace_back(d->d_name);
        }
        const std::vector<std::string_view> tops(names.begin(), names.end());
        index_ = std::make_unique<doc_index>(load_doc_index(doc_roots_, kernel_release(), tops));
    } catch (const std::exception &) {
        // No descriptions rather than no snapshot: index_ stays null.
    }
}

void description_loader::attach(oidtree_list *top, arena &mem) {
    if (doc_roots_.empty())
        return;
    if (thread_.joinable())
        thread_.join();
    else
        load();
    if (index_ != nullptr)
        attach_descriptions(top, *index_, mem);
}

} // namespace mibscope::procfs
