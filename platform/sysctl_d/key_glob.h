// Glob patterns of sysctl.d keys, matched one name component at a time as
// glob(7) matches one path component: '*' any run of characters, '?' one
// character, '[...]' one of a set ("[!...]" or "[^...]" none of it, "a-z" a
// range), '\' takes the next character literally. No wildcard crosses from
// one component to the next.
#pragma once

#include <string>
#include <string_view>

namespace mibscope::sysctl_d {

// Whether `key` (a whole key, any component) holds a wildcard: '*', '?' or '['.
bool is_glob(std::string_view key);

// A component pattern prepared for matching: runs of '*' become one '*', which
// matches the same texts.
std::string compact_pattern(std::string_view pattern);

// Whether `text` matches `pattern` (as compact_pattern gives it) whole. Time
// grows with the product of the two lengths at worst, never exponentially:
// only the last '*' is ever backtracked to.
bool component_matches(std::string_view pattern, std::string_view text);

} // namespace mibscope::sysctl_d
