// The rows of the Configured list: one per parameter that the boot
// configuration names, with the value it configures beside the value the
// kernel has now, and one per line or file that the boot cannot use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bootconf.h"
#include "platform/oidtree.h"

namespace mibscope {

enum class config_mark {
    differs,     // the running value is not the configured one
    same,        // it is
    no_such,     // the key (or glob) names no parameter now
    unreadable,  // the running value cannot be read: `running` says why
    not_applied, // only set in a file the boot does not apply
    excluded,    // only reached by lines that exclude it or skip it
    masked,      // only set in masked files
    bad_line,    // a line the boot cannot use
    bad_file,    // a file or directory the boot cannot read (or reads in part)
};

// The mark as the list shows it.
const char *mark_text(config_mark mark);

struct config_row {
    config_mark mark;
    const bootconf_param *param; // null for bad lines and files
    oidtree_object *node;        // the parameter; null when there is none
    std::string name;            // full name, the key as written, or where the problem is
    std::string configured;      // the value boot sets (or would set)
    std::string running;         // the value now, or why there is none
    std::string origin;          // the winning "file:line" or "kernel command line";
                                 // for a problem row, where it is and what it is
    bool boot_sets = false;      // some line sets (or would set) `configured`
};

// `text` with each run of blanks and tabs made one blank and none at either
// end: the kernel prints vectors with tabs, a configuration file with blanks.
std::string collapse_blanks(std::string_view text);

// Whether a configured value and a running value are the same after
// collapse_blanks.
bool same_value(std::string_view configured, std::string_view running);

// Where line `line` of `config` is: "file:line", or "kernel command line".
std::string line_origin(const bootconf &config, std::size_t line);

// The rows for `config`, parameters in its order, then its problems. Reads
// each parameter's running value now. Ends the program through die() when
// memory for a value runs out.
std::vector<config_row> configured_rows(const bootconf &config);

// The row of one parameter of `config`, its running value read now.
config_row parameter_row(const bootconf &config, const bootconf_param &param);

} // namespace mibscope
