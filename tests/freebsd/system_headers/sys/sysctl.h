/* A stand-in for FreeBSD's <sys/sysctl.h>, for the syntax check of the
 * FreeBSD-only files on a machine without FreeBSD's headers. Written from the
 * sysctl(3) manual page and the project's notes, not FreeBSD's header: the
 * prototype of sysctl(), and every CTLTYPE_ and CTLFLAG_ name defined as a
 * macro, as the real header defines them, so that a project header that
 * declared those names itself would fail to compile beside it. */
#ifndef MIBSCOPE_STAND_IN_SYS_SYSCTL_H
#define MIBSCOPE_STAND_IN_SYS_SYSCTL_H

#include <sys/types.h>

#define CTLTYPE_NODE 1
#define CTLTYPE_INT 2
#define CTLTYPE_STRING 3
#define CTLTYPE_S64 4
#define CTLTYPE_OPAQUE 5
#define CTLTYPE_UINT 6
#define CTLTYPE_LONG 7
#define CTLTYPE_ULONG 8
#define CTLTYPE_U64 9
#define CTLTYPE_U8 10
#define CTLTYPE_U16 11
#define CTLTYPE_S8 12
#define CTLTYPE_S16 13
#define CTLTYPE_S32 14
#define CTLTYPE_U32 15

#define CTLFLAG_RD 0x80000000
#define CTLFLAG_WR 0x40000000
#define CTLFLAG_RW (CTLFLAG_RD | CTLFLAG_WR)
#define CTLFLAG_DORMANT 0x20000000
#define CTLFLAG_ANYBODY 0x10000000
#define CTLFLAG_SECURE 0x08000000
#define CTLFLAG_PRISON 0x04000000
#define CTLFLAG_DYN 0x02000000
#define CTLFLAG_SKIP 0x01000000
#define CTLFLAG_TUN 0x00080000
#define CTLFLAG_MPSAFE 0x00040000
#define CTLFLAG_VNET 0x00020000
#define CTLFLAG_DYING 0x00010000
#define CTLFLAG_CAPRD 0x00008000
#define CTLFLAG_CAPWR 0x00004000
#define CTLFLAG_STATS 0x00002000
#define CTLFLAG_NOFETCH 0x00001000
#define CTLFLAG_NEEDGIANT 0x00000800

#ifdef __cplusplus
extern "C" {
#endif
int sysctl(const int *name, u_int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen);
#ifdef __cplusplus
}
#endif

#endif
