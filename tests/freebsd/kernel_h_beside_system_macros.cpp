// kernel.h after a header that defines every CTLTYPE_ and CTLFLAG_ name as a
// macro, as FreeBSD's <sys/sysctl.h> does: it must compile, and the macros
// must hold the values the program uses. Built, never run.
#include <sys/sysctl.h>

#include "platform/kernel.h"

static_assert(CTLTYPE_U32 == 15 && CTLFLAG_RW == 0xC0000000 && CTLFLAG_NEEDGIANT == 0x800);
