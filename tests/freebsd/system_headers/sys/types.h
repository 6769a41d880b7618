/* A stand-in for FreeBSD's <sys/types.h>, for the syntax check of the
 * FreeBSD-only files on a machine without FreeBSD's headers: only the types
 * they use, as sysctl(3) names them. Not FreeBSD's header. */
#ifndef MIBSCOPE_STAND_IN_SYS_TYPES_H
#define MIBSCOPE_STAND_IN_SYS_TYPES_H

#include <stddef.h>

typedef unsigned int u_int;

#endif
