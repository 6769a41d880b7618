// The kernel interface: reading and writing parameters by numeric OID, and
// the check for the module the MIB-tree library needs. FreeBSD's signatures,
// in the project's own namespace so that they never meet a C library symbol.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mibscope {

// Type codes and flag bits keep FreeBSD's CTLTYPE_ and CTLFLAG_ names. FreeBSD's
// <sys/sysctl.h> defines the same names as macros of the same values: where a
// macro already stands for a name, the constant is left out and the macro
// (checked against the value here) is used in its place, so that this header
// can be included after the system's.
#ifndef CTLTYPE_NODE
inline constexpr unsigned CTLTYPE_NODE = 1;
#else
static_assert(CTLTYPE_NODE == 1);
#endif
#ifndef CTLTYPE_INT
inline constexpr unsigned CTLTYPE_INT = 2;
#else
static_assert(CTLTYPE_INT == 2);
#endif
#ifndef CTLTYPE_STRING
inline constexpr unsigned CTLTYPE_STRING = 3;
#else
static_assert(CTLTYPE_STRING == 3);
#endif
#ifndef CTLTYPE_S64
inline constexpr unsigned CTLTYPE_S64 = 4;
#else
static_assert(CTLTYPE_S64 == 4);
#endif
#ifndef CTLTYPE_OPAQUE
inline constexpr unsigned CTLTYPE_OPAQUE = 5;
#else
static_assert(CTLTYPE_OPAQUE == 5);
#endif
#ifndef CTLTYPE_UINT
inline constexpr unsigned CTLTYPE_UINT = 6;
#else
static_assert(CTLTYPE_UINT == 6);
#endif
#ifndef CTLTYPE_LONG
inline constexpr unsigned CTLTYPE_LONG = 7;
#else
static_assert(CTLTYPE_LONG == 7);
#endif
#ifndef CTLTYPE_ULONG
inline constexpr unsigned CTLTYPE_ULONG = 8;
#else
static_assert(CTLTYPE_ULONG == 8);
#endif
#ifndef CTLTYPE_U64
inline constexpr unsigned CTLTYPE_U64 = 9;
#else
static_assert(CTLTYPE_U64 == 9);
#endif
#ifndef CTLTYPE_U8
inline constexpr unsigned CTLTYPE_U8 = 10;
#else
static_assert(CTLTYPE_U8 == 10);
#endif
#ifndef CTLTYPE_U16
inline constexpr unsigned CTLTYPE_U16 = 11;
#else
static_assert(CTLTYPE_U16 == 11);
#endif
#ifndef CTLTYPE_S8
inline constexpr unsigned CTLTYPE_S8 = 12;
#else
static_assert(CTLTYPE_S8 == 12);
#endif
#ifndef CTLTYPE_S16
inline constexpr unsigned CTLTYPE_S16 = 13;
#else
static_assert(CTLTYPE_S16 == 13);
#endif
#ifndef CTLTYPE_S32
inline constexpr unsigned CTLTYPE_S32 = 14;
#else
static_assert(CTLTYPE_S32 == 14);
#endif
#ifndef CTLTYPE_U32
inline constexpr unsigned CTLTYPE_U32 = 15;
#else
static_assert(CTLTYPE_U32 == 15);
#endif
#ifndef CTLFLAG_RD
inline constexpr uint32_t CTLFLAG_RD = 0x80000000;
#else
static_assert(CTLFLAG_RD == 0x80000000);
#endif
#ifndef CTLFLAG_WR
inline constexpr uint32_t CTLFLAG_WR = 0x40000000;
#else
static_assert(CTLFLAG_WR == 0x40000000);
#endif
#ifndef CTLFLAG_RW
inline constexpr uint32_t CTLFLAG_RW = 0xC0000000;
#else
static_assert(CTLFLAG_RW == 0xC0000000);
#endif
#ifndef CTLFLAG_DORMANT
inline constexpr uint32_t CTLFLAG_DORMANT = 0x20000000;
#else
static_assert(CTLFLAG_DORMANT == 0x20000000);
#endif
#ifndef CTLFLAG_ANYBODY
inline constexpr uint32_t CTLFLAG_ANYBODY = 0x10000000;
#else
static_assert(CTLFLAG_ANYBODY == 0x10000000);
#endif
#ifndef CTLFLAG_SECURE
inline constexpr uint32_t CTLFLAG_SECURE = 0x08000000;
#else
static_assert(CTLFLAG_SECURE == 0x08000000);
#endif
#ifndef CTLFLAG_PRISON
inline constexpr uint32_t CTLFLAG_PRISON = 0x04000000;
#else
static_assert(CTLFLAG_PRISON == 0x04000000);
#endif
#ifndef CTLFLAG_DYN
inline constexpr uint32_t CTLFLAG_DYN = 0x02000000;
#else
static_assert(CTLFLAG_DYN == 0x02000000);
#endif
#ifndef CTLFLAG_SKIP
inline constexpr uint32_t CTLFLAG_SKIP = 0x01000000;
#else
static_assert(CTLFLAG_SKIP == 0x01000000);
#endif
#ifndef CTLFLAG_TUN
inline constexpr uint32_t CTLFLAG_TUN = 0x00080000;
#else
static_assert(CTLFLAG_TUN == 0x00080000);
#endif
#ifndef CTLFLAG_MPSAFE
inline constexpr uint32_t CTLFLAG_MPSAFE = 0x00040000;
#else
static_assert(CTLFLAG_MPSAFE == 0x00040000);
#endif
#ifndef CTLFLAG_VNET
inline constexpr uint32_t CTLFLAG_VNET = 0x00020000;
#else
static_assert(CTLFLAG_VNET == 0x00020000);
#endif
#ifndef CTLFLAG_DYING
inline constexpr uint32_t CTLFLAG_DYING = 0x00010000;
#else
static_assert(CTLFLAG_DYING == 0x00010000);
#endif
#ifndef CTLFLAG_CAPRD
inline constexpr uint32_t CTLFLAG_CAPRD = 0x00008000;
#else
static_assert(CTLFLAG_CAPRD == 0x00008000);
#endif
#ifndef CTLFLAG_CAPWR
inline constexpr uint32_t CTLFLAG_CAPWR = 0x00004000;
#else
static_assert(CTLFLAG_CAPWR == 0x00004000);
#endif
#ifndef CTLFLAG_STATS
inline constexpr uint32_t CTLFLAG_STATS = 0x00002000;
#else
static_assert(CTLFLAG_STATS == 0x00002000);
#endif
#ifndef CTLFLAG_NOFETCH
inline constexpr uint32_t CTLFLAG_NOFETCH = 0x00001000;
#else
static_assert(CTLFLAG_NOFETCH == 0x00001000);
#endif
#ifndef CTLFLAG_NEEDGIANT
inline constexpr uint32_t CTLFLAG_NEEDGIANT = 0x00000800;
#else
static_assert(CTLFLAG_NEEDGIANT == 0x00000800);
#endif

// errno of a write the kernel took only in part: it kept what it parsed of
// the new value, which may have changed the parameter, and refused the rest.
// One past the highest error number Linux defines (MAX_ERRNO, 4095), so that
// no other failure can read as it.
inline constexpr int SYSCTL_EPARTIAL = 4096;

// The most bytes of a new value that one write takes, a string's terminating
// NUL not counted: what Linux reads of one write to a /proc/sys file (a page
// less one byte; beyond it a numeric handler ignores the rest and still
// reports the whole write). A longer write is refused with E2BIG and nothing
// is written, never cut.
inline constexpr size_t SYSCTL_MAX_WRITE = 4095;

// Reads and/or writes the parameter named by `name` (`namelen` components).
//  - size probe: oldp null, oldlenp non-null, newp null: *oldlenp receives the
//    value's length in bytes;
//  - read: oldp a buffer of *oldlenp bytes: on success *oldlenp receives the
//    number of bytes delivered; ENOMEM when the value does not fit;
//  - write: oldp and oldlenp null, newp the new value of newlen bytes;
//    SYSCTL_EPARTIAL when the kernel took only part of it; E2BIG, with
//    nothing written, when it is longer than SYSCTL_MAX_WRITE.
// Returns 0 on success, -1 with errno set on failure.
int sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp, const void *newp,
           size_t newlen);

// Nonzero when the kernel module `name` is loaded.
int kld_isloaded(const char *name);

// The text of the box that start-up shows when kld_isloaded(name) is 0: what
// the user of this kernel can do to make the MIB readable. 0 with a text
// allocated with malloc() in *text, released by the caller; -1 with errno set
// when it cannot be composed.
int kld_missing_text(const char *name, char **text);

// The text a FreeBSD kernel layer gives for kld_missing_text: each of its
// three %s takes the module's name.
inline constexpr const char *kld_load_text_format =
    "Make sure that you have loaded the\n%s kernel module, by doing:\n\n"
    "     # kldload %s\n\nor adding:\n\n     %s_load=\"YES\"\n\n"
    "to your /boot/loader.conf";

} // namespace mibscope
