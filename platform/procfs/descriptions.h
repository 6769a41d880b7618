// Gives the nodes of a snapshot their descriptions from the kernel's own
// documentation, when a documentation tree is installed.
#pragma once

#include "platform/oidtree.h"
#include "platform/procfs/arena.h"
#include "platform/procfs/doc_index.h"

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mibscope::procfs {

// The index of the documentation that `roots` (see find_documentation) finds
// for `release`, built from the documents about the top-level directories
// `tops` only (admin-guide/sysctl/<top>.rst; networking/*sysctl*.rst for net;
// the few documents about something else that name parameters below a top by
// full name, such as admin-guide/xfs.rst for fs). Empty when no documentation
// is installed.
doc_index load_doc_index(std::string_view roots, std::string_view release,
                         const std::vector<std::string_view> &tops);

// Points the description of every node below `top` that `index` documents at
// a copy of its text in `mem` (a parameter also by the rules of
// find_description); the others keep theirs.
void attach_descriptions(oidtree_list *top, const doc_index &index, arena &mem);

// Reads the documentation for a snapshot of the tree below `root` on a thread
// of its own, started when the loader is made, so that reading and parsing
// overlap the walk of the tree; attach() waits for it and gives the nodes
// their texts. Nothing is read when `doc_roots` is null or empty. Where no
// thread can be started, the documentation is read in attach().
class description_loader {
  public:
    description_loader(const char *root, const char *doc_roots);
    ~description_loader();
    description_loader(const description_loader &) = delete;
    description_loader &operator=(const description_loader &) = delete;

    void attach(oidtree_list *top, arena &mem);

  private:
    void load();

    std::string root_;
    std::string doc_roots_;
    std::unique_ptr<doc_index> index_; // null until read, or when it could not be
    std::thread thread_;
};

} // namespace mibscope::procfs
