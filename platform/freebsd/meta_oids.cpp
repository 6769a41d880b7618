#include "platform/freebsd/meta_oids.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/freebsd/system_sysctl.h"

namespace mibscope::freebsd {
namespace {

// No answer of the meta entries comes near this; a kernel that keeps asking for
// more is refused rather than followed.
constexpr size_t largest_answer = size_t{64} << 20;

// The name of a meta question: 0, `which`, then the entry's OID.
size_t question(meta_oid which, const int *oid, size_t level, int (&name)[max_name]) {
    name[0] = 0;
    name[1] = which;
    if (level != 0)
        std::memcpy(name + 2, oid, level * sizeof(int));
    return level + 2;
}

} // namespace

int ask(meta_oid which, const int *oid, size_t level, meta_answer &answer) {
    if (level > max_meta_argument)
        return EINVAL;
    int name[max_name];
    const auto namelen = static_cast<unsigned>(question(which, oid, level, name));
    for (;;) {
        size_t length = answer.bytes.size();
        if (system_sysctl(name, namelen, answer.bytes.data(), &length, nullptr, 0) == 0) {
            answer.length = length;
            return 0;
        }
        if (errno != ENOMEM)
            return errno;
        // Too small: ask for the size (which may be an estimate) and read again
        // with room to spare, as the answer may grow in between.
        size_t needed = 0;
        if (system_sysctl(name, namelen, nullptr, &needed, nullptr, 0) != 0)
            return errno;
        const size_t room = std::max(needed, answer.bytes.size()) * 2;
        if (room > largest_answer)
            return ENOMEM;
        answer.bytes.resize(room);
    }
}

int kind_of(const int *oid, size_t level, unsigned *kind) {
    if (level > max_meta_argument)
        return EINVAL;
    int name[max_name];
    const auto namelen = static_cast<unsigned>(question(meta_oidfmt, oid, level, name));
    unsigned answer = 0;
    size_t length = sizeof answer;
    // The format text that follows the kind does not fit: the kernel says
    // ENOMEM and reports the bytes it copied, the kind.
    if (system_sysctl(name, namelen, &answer, &length, nullptr, 0) != 0 && errno != ENOMEM)
        return errno;
    if (length != sizeof answer)
        return ENOENT;
    *kind = answer;
    return 0;
}

} // namespace mibscope::freebsd
