// The FreeBSD layer's one way into the system: FreeBSD's sysctl(3) under a
// name of the layer's own. On FreeBSD, system_sysctl.cpp forwards it to the C
// library; tests link the in-memory kernel, which answers it as FreeBSD's
// kernel does, in its place. Only the C library's <stddef.h> is needed here,
// so that the system-facing file includes nothing of the project's that could
// meet the macros of <sys/sysctl.h>.
#pragma once

#include <stddef.h>

namespace mibscope::freebsd {

// FreeBSD's sysctl(): 0, or -1 with errno set.
int system_sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp,
                  const void *newp, size_t newlen);

} // namespace mibscope::freebsd
