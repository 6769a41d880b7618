// Substring and glob matching of names, without backtracking beyond the
// last '*': a mismatch after a '*' lets that '*' take one more character and
// tries again from there, which never revisits an earlier '*'.
#include "app/name_pattern.h"

#include <cstddef>

namespace mibscope {
namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether name byte `n` matches pattern byte `p` (already lowered).
bool same_char(char n, char p) {
    return lower(n) == p || (p == '.' && n == '/');
}

// Bytes of the character starting at `s` (not at its end): a whole UTF-8
// sequence, or 1 for ASCII and for a byte that starts no valid sequence.
size_t char_length(const char *s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    size_t n = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    // A continuation byte is never the terminating zero, so this stops there.
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

bool contains(const char *name, const std::string &part) {
    const size_t n = part.size();
    for (const char *start = name;; ++start) {
        size_t i = 0;
        while (i < n && start[i] != '\0' && same_char(start[i], part[i]))
            ++i;
        if (i == n)
            return true;
        if (start[i] == '\0')
            return false; // fewer characters left than the part has
    }
}

bool glob_matches(const std::string &glob, const char *name) {
    const size_t n = glob.size();
    size_t p = 0;
    const char *s = name;
    size_t star_p = 0;            // the pattern just after the last '*' seen
    const char *star_s = nullptr; // where that '*' ends in the name for now
    while (*s != '\0') {
        if (p < n && glob[p] == '*') {
            star_p = ++p;
            star_s = s;
        } else if (p < n && glob[p] == '?') {
            ++p;
            s += char_length(s);
        } else if (p < n && same_char(*s, glob[p])) {
            ++p;
            ++s;
        } else if (star_s != nullptr) {
            star_s += char_length(star_s);
            s = star_s;
            p = star_p;
        } else {
            return false;
        }
    }
    while (p < n && glob[p] == '*')
        ++p;
    return p == n;
}

} // namespace

name_pattern make_pattern(std::string_view text) {
    name_pattern pattern{{}, false, {}};
    for (const char c : text) {
        if (c == '*' && !pattern.text.empty() && pattern.text.back() == '*')
            continue;
        pattern.glob = pattern.glob || c == '*' || c == '?';
        pattern.text += lower(c);
    }
    if (pattern.glob) {
        pattern.floating = pattern.text.front() == '*' ? pattern.text : '*' + pattern.text;
        if (pattern.floating.back() != '*')
            pattern.floating += '*';
    }
    return pattern;
}

bool pattern_matches(const name_pattern &pattern, const char *name) {
    return pattern.glob ? glob_matches(pattern.text, name) : contains(name, pattern.text);
}

bool pattern_found_in(const name_pattern &pattern, const char *text) {
    return pattern.glob ? glob_matches(pattern.floating, text) : contains(text, pattern.text);
}

} // namespace mibscope
