// Names and paths: a MIB name is the path below the root with its '.' and
// '/' swapped, so that a dotted name keeps one '.' per level (directory
// eth0.1 gives the component eth0/1). The swap is exact because a path
// component never holds a '/'.
#include <string>

#include "platform/procfs/snapshot.h"

namespace mibscope::procfs {

void component_name(const char *component, std::size_t length, char *out) {
    for (std::size_t i = 0; i < length; ++i)
        out[i] = component[i] == '.' ? '/' : component[i];
}

std::string relative_path(const oidtree_object &node) {
    std::string path = node.name;
    for (char &c : path) {
        if (c == '.')
            c = '/';
        else if (c == '/')
            c = '.';
    }
    return path;
}

std::string node_path(const located &at) {
    return std::string(at.root) + '/' + relative_path(*at.node);
}

} // namespace mibscope::procfs
