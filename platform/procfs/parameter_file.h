// A parameter's file below the snapshot's root, read and written on Linux's
// own terms: /proc/sys files report size 0 and are read whole in one go, a
// value ends with a newline, and a handler may take fewer bytes than sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/procfs/snapshot.h"

namespace mibscope::procfs {

// The content of the file of the parameter `at` names, less one trailing
// newline. -1 with errno: the file's own error, ENOENT for an entry that is
// no longer a regular file (a directory aside, EISDIR), EFBIG for content
// beyond max_value_size. Throws std::bad_alloc.
int read_parameter_file(const located &at, std::string &content);

// Writes `text` followed by a newline to the file of the parameter `at`
// names: 0 when the kernel took all of it; -1 with errno otherwise, the
// kernel's own for a refusal, SYSCTL_EPARTIAL when it took only part, E2BIG
// (nothing written) for a text longer than SYSCTL_MAX_WRITE. Throws
// std::bad_alloc.
int write_parameter_file(const located &at, std::string_view text);

} // namespace mibscope::procfs
