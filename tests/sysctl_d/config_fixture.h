// A machine's boot configuration in a temporary directory: the sysctl.d
// directories, sysctl.conf and the kernel command line below one root, a
// parameter tree read through the /proc/sys layer, and readers of the
// resolution as short texts.
#pragma once

#include "platform/bootconf.h"
#include "platform/sysctl_d/boot_config.h"
#include "tests/support/temp_files.h"

#include <memory>
#include <string>
#include <vector>

namespace sysctl_d_test {

class config_fixture {
  public:
    config_fixture();
    ~config_fixture();

    const std::string &root() const { return dir_.path(); }
    std::string path(const std::string &relative) const { return root() + "/" + relative; }

    // A file below the root with `content` (parents made as needed).
    void file(const std::string &relative, const std::string &content) const;
    // A symbolic link below the root pointing at `target` (as written).
    void link(const std::string &relative, const std::string &target) const;
    // A parameter file of the tree (below "sys/"), e.g. "kernel/domainname".
    void param(const std::string &relative, const std::string &value = "0") const;

    // The places of the configuration below the root: etc/sysctl.d,
    // run/sysctl.d, usr/local/lib/sysctl.d, usr/lib/sysctl.d, lib/sysctl.d,
    // etc/sysctl.conf and proc/cmdline.
    mibscope::sysctl_d::config_roots roots() const;

    // Reads the configuration against a fresh snapshot of sys/. The result is
    // kept until the next read.
    const bootconf &read();

    // A source's path relative to the root ("etc/sysctl.d/10-a.conf"), or
    // "kernel command line".
    std::string where(std::size_t source) const;
    // "<where>:<line>" of a line of the last read.
    std::string at(std::size_t line) const;

    // The last read's parameter named `name` (a node's name, or a key naming
    // nothing); null when none.
    const bootconf_param *param_named(const std::string &name) const;
    // The parameter's winning line as "<where>:<line> = <value>", or "none".
    std::string winner(const std::string &name) const;
    // Each line reaching the parameter, in order: "<where>:<line> <state>"
    // with " <by-where>:<line>" when the state names a line.
    std::vector<std::string> story(const std::string &name) const;
    // The names of the last read's parameters in order.
    std::vector<std::string> names() const;

  private:
    test_support::temp_dir dir_;
    oidtree_list *tree_ = nullptr;
    bootconf *config_ = nullptr;
};

} // namespace sysctl_d_test
