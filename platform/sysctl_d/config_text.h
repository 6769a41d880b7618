// The text of the boot configuration: the lines of a sysctl.d file and the
// sysctl.* words of the kernel command line, as the boot applies them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mibscope::sysctl_d {

// The longest line the boot reads: a longer one ends the reading of its file.
inline constexpr std::size_t max_line = std::size_t{1} << 20;

// One line (or command-line word) that is neither blank nor a comment.
struct config_line {
    unsigned line = 0;       // 1-based line number, or the word's position
    std::string text;        // as written, without its line end
    int kind = 0;            // bootconf_line_kind
    std::string key;         // full name as the tree writes names (or a glob in that form)
    std::string written_key; // the key as the line writes it (without a leading '-')
    std::string value;       // blanks trimmed (BOOTCONF_ASSIGN only)
    bool ignore_failure = false;
    bool glob = false;
    std::string problem; // empty, or why the line is unused or not what it seems
};

// The name a sysctl.d key gives, in the tree's form (components joined by
// '.', a '.' inside a component written '/'). The key's first separator
// decides: after a '.', dots and slashes swap roles; after a '/', they keep
// them. Empty components and "." components are dropped, as a path is
// simplified.
std::string key_name(std::string_view key);

// The lines of a sysctl.d file's content. Lines end at "\n", "\r\n", "\r" or a
// NUL byte. A line longer than max_line is listed as a bad line and ends the
// file, as it ends the boot's reading of it.
std::vector<config_line> parse_config(std::string_view content);

// The sysctl.<key>=<value> words of the kernel command line (words before a
// lone "--"; double quotes group blanks as the kernel's parser has them).
// Both '.' and '/' separate components of such a key.
std::vector<config_line> parse_cmdline(std::string_view cmdline);

} // namespace mibscope::sysctl_d
