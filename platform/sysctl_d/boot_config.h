// Internal interface of the boot configuration reader on sysctl.d, shared by
// its sources and used directly by its unit tests (which need many fixture
// roots in one executable). The program sees only platform/bootconf.h, whose
// entry point fixes the roots at compile time.
#pragma once

#include "platform/bootconf.h"
#include "platform/sysctl_d/config_files.h"

namespace mibscope::sysctl_d {

// bootconf_read with the configuration found at `roots`.
bootconf *read_boot_config(const config_roots &roots, const oidtree_list *tree);

// The configuration of `sources` (as read_sources gives them) resolved
// against `tree`: which parameters each line reaches and which line wins.
bootconf *resolve(std::vector<config_source> sources, const oidtree_list *tree);

} // namespace mibscope::sysctl_d
