// Whether an entry has a handler function. The kernel does not say so
// directly, but its answers tell:
//  - a leaf always has one in practice (every kernel macro that declares a
//    leaf installs one), so a leaf's kind is enough;
//  - a node without a handler answers a size probe of its own OID with EISDIR,
//    and one with a handler runs it instead (names of 2 components or more);
//  - a top-level node cannot be probed (a name has at least 2 components):
//    "next" ({0,2}) returns leaves and nodes with a handler only, so asking it
//    for the entry after everything numbered below the node tells.
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "platform/freebsd/meta_oids.h"
#include "platform/freebsd/system_sysctl.h"
#include "platform/kernel.h"
#include "platform/oidtree.h"

namespace mibscope::freebsd {
namespace {

int failure(int err) {
    errno = err;
    return -1;
}

// A top-level node has a handler when {0,2} asked for the entry after the
// last possible name below its predecessor's number answers the node itself.
// (A node hidden from {0,2} by CTLFLAG_SKIP reads as having none.)
int top_level_handler(int number, bool *has_handler) {
    int before[max_meta_argument];
    size_t level = 0;
    if (number != INT_MIN) {
        before[0] = number - 1;
        for (level = 1; level < max_meta_argument; ++level)
            before[level] = INT_MAX;
    }
    int err = 0;
    bool answered_itself = false;
    try {
        meta_answer answer;
        err = ask(meta_next, before, level, answer);
        int first = 0;
        if (err == 0 && answer.length == sizeof first) {
            std::memcpy(&first, answer.bytes.data(), sizeof first);
            answered_itself = first == number;
        }
    } catch (const std::bad_alloc &) {
        return failure(ENOMEM);
    }
    if (err != 0 && err != ENOENT)
        return failure(err);
    *has_handler = answered_itself;
    return 0;
}

} // namespace
} // namespace mibscope::freebsd

int oidtree_hashandler(const int *oid, uint64_t level, bool *has_handler) {
    using namespace mibscope::freebsd;
    if (oid == nullptr || level == 0 || level > max_name)
        return failure(ENOENT);
    unsigned kind = 0;
    // Names of 23 and 24 components are too long for a meta question: their
    // kind stays unknown and the probe alone answers.
    const int kind_err = kind_of(oid, level, &kind);
    const bool kind_known = kind_err == 0;
    if (!kind_known && kind_err != ENOENT && kind_err != EINVAL)
        return failure(kind_err);
    if (kind_known && (kind & kind_type_mask) != mibscope::CTLTYPE_NODE) {
        *has_handler = true;
        return 0;
    }
    if (level == 1)
        return kind_known ? top_level_handler(oid[0], has_handler) : failure(ENOENT);
    size_t size = 0;
    if (system_sysctl(oid, static_cast<unsigned>(level), nullptr, &size, nullptr, 0) == 0) {
        *has_handler = true;
        return 0;
    }
    const int err = errno;
    if (err == EISDIR) {
        *has_handler = false;
        return 0;
    }
    // Gone, or a name the kernel does not know. Any other refusal came from a
    // known node's own handler.
    if (err == ENOENT || err == ENOTDIR || !kind_known)
        return failure(err == ENOTDIR ? ENOENT : err);
    *has_handler = true;
    return 0;
}
