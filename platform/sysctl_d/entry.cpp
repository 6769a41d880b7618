// The program's entry point into the boot configuration, with the places it
// is read from fixed when this file is compiled (see add_bootconf_library in
// CMakeLists.txt).
#include "platform/bootconf.h"
#include "platform/sysctl_d/boot_config.h"

#ifndef MIBSCOPE_SYSCTL_D_DIRS
#error "MIBSCOPE_SYSCTL_D_DIRS must list the sysctl.d directories, highest precedence first"
#endif
#ifndef MIBSCOPE_SYSCTL_CONF
#error "MIBSCOPE_SYSCTL_CONF must name the sysctl.conf file"
#endif
#ifndef MIBSCOPE_KERNEL_CMDLINE
#error "MIBSCOPE_KERNEL_CMDLINE must name the file of the kernel command line"
#endif

bootconf *bootconf_read(const oidtree_list *tree) {
    mibscope::sysctl_d::config_roots roots;
    const std::string dirs = MIBSCOPE_SYSCTL_D_DIRS;
    for (std::size_t start = 0; start < dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        if (end > start)
            roots.directories.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    roots.sysctl_conf = MIBSCOPE_SYSCTL_CONF;
    roots.cmdline = MIBSCOPE_KERNEL_CMDLINE;
    return mibscope::sysctl_d::read_boot_config(roots, tree);
}
