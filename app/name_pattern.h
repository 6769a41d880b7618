// The patterns that Find and the filter take. A text without '*' or '?'
// matches any name that contains it; a text with either is a glob over the
// whole name: '*' stands for any run of characters (dots included), '?' for
// exactly one character. Both ignore ASCII case, and a '.' of the pattern
// also matches a '/' of the name, so that a name component with a dot inside
// is found by either spelling (sysctl.d writes keys with either separator).
//
// Matching takes time linear in the name for a substring and at most the
// product of the two lengths for a glob, however many '*' it holds; bytes
// that are not UTF-8 are compared as bytes, and '?' takes a whole UTF-8
// character or one stray byte.
#pragma once

#include <string>
#include <string_view>

namespace mibscope {

struct name_pattern {
    std::string text;     // lowered, runs of '*' made one
    bool glob;            // holds '*' or '?'
    std::string floating; // a glob: `text` between two '*', for pattern_found_in
};

name_pattern make_pattern(std::string_view text);

// Whether `name` (a C string) matches. An empty pattern matches every name.
bool pattern_matches(const name_pattern &pattern, const char *name);

// Whether some part of `text` matches: a substring pattern as for a name, a
// glob as if it began and ended with '*'. For looking in descriptions.
bool pattern_found_in(const name_pattern &pattern, const char *text);

} // namespace mibscope
