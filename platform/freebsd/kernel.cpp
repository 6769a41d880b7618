// The program's kernel interface on FreeBSD: sysctl() is the system's own, and
// the module check stands in for the tree library's module, which a stock
// kernel does not need: its meta entries give the whole tree.
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/freebsd/meta_oids.h"
#include "platform/freebsd/system_sysctl.h"
#include "platform/kernel.h"

namespace mibscope {

int sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen) {
    return freebsd::system_sysctl(name, namelen, oldp, oldlenp, newp, newlen);
}

// Nonzero for the tree library's module when the kernel answers the first
// question of a walk, by {0,7} or, on a kernel without it, by {0,2}.
int kld_isloaded(const char *name) {
    if (name == nullptr || std::strcmp(name, "oidprobe") != 0)
        return 0;
    try {
        freebsd::meta_answer first;
        return freebsd::ask(freebsd::meta_nextnoskip, nullptr, 0, first) == 0 ||
                       freebsd::ask(freebsd::meta_next, nullptr, 0, first) == 0
                   ? 1
                   : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// The tree library's module is what the program asks for; the text tells a
// FreeBSD user how to load it.
int kld_missing_text(const char *name, char **text) {
    return asprintf(text, kld_load_text_format, name, name, name) < 0 ? -1 : 0;
}

} // namespace mibscope
