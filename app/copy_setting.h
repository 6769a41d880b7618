// Making a running value persist without the program writing a file: the
// value as a sysctl.d line, put on the terminal's clipboard for the user to
// paste into a file of their choice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/boot_config_rows.h"
#include "platform/oidtree.h"

namespace mibscope {

// The key that sysctl.d reads back as the parameter `name` (a name of the
// tree): the name itself, or, when its first component holds a dot (written
// '/'), its path with a leading '/', which keeps the dots where they are.
std::string sysctl_d_key(std::string_view name);

// Whether sysctl.d reads the name back as exactly this parameter. A name
// may hold what it reads otherwise (an interface may be called "a*b" or
// "a=b"): a glob that sets other parameters too, or the end of the key; no
// escape makes such a key exact.
bool sysctl_d_exact_name(std::string_view name);

// "key = value\n"; false (and `line` untouched) when the value cannot stand
// on one line: it holds a line end, a NUL, or blanks at either end that
// sysctl.d would drop; or when the name is not exact (above).
bool sysctl_d_line(std::string_view name, std::string_view value, std::string &line);

// The `y` key: reads the node's value now, copies it as a sysctl.d line and
// shows what was copied, or why nothing was.
void copy_parameter(const oidtree_object *node);

// Copies every differing row's running value as one sysctl.d fragment and
// shows what was copied (or that nothing differs).
void copy_differing(const std::vector<config_row> &rows);

} // namespace mibscope
