// Matching one name component against one component of a glob key.
#include "platform/sysctl_d/key_glob.h"

namespace mibscope::sysctl_d {
namespace {

// The length of the token at `p` (a literal, an escaped character, '?' or a
// set) and whether it matches the character `c`. A '[' without its closing
// ']' is a literal '['.
std::size_t token(std::string_view pattern, std::size_t p, unsigned char c, bool &matches) {
    const char first = pattern[p];
    if (first == '?') {
        matches = true;
        return 1;
    }
    if (first == '\\' && p + 1 < pattern.size()) {
        matches = static_cast<unsigned char>(pattern[p + 1]) == c;
        return 2;
    }
    if (first == '[') {
        std::size_t i = p + 1;
        const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
        if (negated)
            ++i;
        const std::size_t set_start = i;
        bool in_set = false;
        for (; i < pattern.size() && (pattern[i] != ']' || i == set_start); ++i) {
            const auto lo = static_cast<unsigned char>(pattern[i]);
            if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
                const auto hi = static_cast<unsigned char>(pattern[i + 2]);
                in_set = in_set || (lo <= c && c <= hi);
                i += 2;
            } else {
                in_set = in_set || lo == c;
            }
        }
        if (i < pattern.size()) {
            matches = in_set != negated;
            return i + 1 - p;
        }
    }
    matches = static_cast<unsigned char>(first) == c;
    return 1;
}

} // namespace

bool is_glob(std::string_view key) {
    return key.find_first_of("*?[") != std::string_view::npos;
}

std::string compact_pattern(std::string_view pattern) {
    // Token by token, as the matcher reads the pattern: a '*' inside a set or
    // escaped is a character of its own, and only a run of '*' tokens is one.
    std::string out;
    out.reserve(pattern.size());
    bool after_star = false;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '*') {
            if (!after_star)
                out += '*';
            after_star = true;
            ++i;
            continue;
        }
        bool unused = false;
        const std::size_t length = token(pattern, i, 0, unused);
        out.append(pattern.substr(i, length));
        after_star = false;
        i += length;
    }
    return out;
}

bool component_matches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos; // the pattern position after the last '*'
    std::size_t star_text = 0;                 // where that '*' stopped matching so far
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_text = t;
            continue;
        }
        if (p < pattern.size()) {
            bool matches = false;
            const std::size_t length =
                token(pattern, p, static_cast<unsigned char>(text[t]), matches);
            if (matches) {
                p += length;
                ++t;
                continue;
            }
        }
        if (star == std::string_view::npos)
            return false;
        p = star;
        t = ++star_text;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace mibscope::sysctl_d
