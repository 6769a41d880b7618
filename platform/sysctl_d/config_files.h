// Finding and reading the sysctl.d files: which files the boot applies, in
// which order, which are masked, and their content, read with care (regular
// files only, never blocking, with a cap on the size).
#pragma once

#include "platform/sysctl_d/config_text.h"

#include <cstddef>
#include <string>
#include <vector>

namespace mibscope::sysctl_d {

// The most bytes of one file that are read; the rest is left and said so.
inline constexpr std::size_t max_file_size = std::size_t{16} << 20;

// Where the configuration lives.
struct config_roots {
    std::vector<std::string> directories; // in precedence order, highest first
    std::string sysctl_conf;              // applied only through a file linking to it
    std::string cmdline;                  // the kernel command line; empty: none
};

// A source of assignments with its parsed lines.
struct config_source {
    std::string path;
    int state = 0; // bootconf_source_state
    std::string note;
    bool capped = false;
    std::vector<config_line> lines;
};

// The command line's source (always first, even when it sets nothing), then
// the files of the directories in the order applied: by file name, across
// directories; a file masked by one of the same name in a directory of higher
// precedence follows the one that masks it. Then the sysctl.conf file when no
// listed file is it (through a link), as not applied. Directories that exist
// but cannot be read are listed as unreadable sources.
std::vector<config_source> read_sources(const config_roots &roots);

} // namespace mibscope::sysctl_d
