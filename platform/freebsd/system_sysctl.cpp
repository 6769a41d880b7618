// The only file of the FreeBSD layer that meets the system's headers; built on
// FreeBSD alone.
#include <sys/types.h>

#include <sys/sysctl.h>

#include "platform/freebsd/system_sysctl.h"

namespace mibscope::freebsd {

int system_sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp,
                  const void *newp, size_t newlen) {
    return ::sysctl(name, namelen, oldp, oldlenp, newp, newlen);
}

} // namespace mibscope::freebsd
