// The boot configuration's text: sysctl.d lines, kernel command line words
// and the glob matcher of keys.
//
// Input: the first byte chooses what to check, the rest is the text (for the
// matcher: a pattern, a NUL, then a name component).
//
// Invariants: lines come in increasing line order, hold no line end, and a
// line is bad exactly when it has no key; the matcher gives what a plain
// dynamic-programming matcher gives, with or without runs of '*' compacted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bootconf.h"
#include "platform/sysctl_d/config_text.h"
#include "platform/sysctl_d/key_glob.h"
#include "tests/fuzz/fuzz_check.h"

using fuzz::require;
using namespace mibscope::sysctl_d;

namespace {

void check_lines(const std::vector<config_line> &lines, bool command_line) {
    unsigned last = 0;
    for (const config_line &l : lines) {
        require(l.line > last, "lines in increasing order");
        last = l.line;
        if (!command_line)
            require(l.text.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos,
                    "no line end inside a line");
        require((l.kind == BOOTCONF_BAD) == l.key.empty(), "a bad line exactly when no key");
        require(l.kind == BOOTCONF_ASSIGN || l.value.empty(), "a value only on an assignment");
    }
}

// The length of the token at `p`: an escaped character, a set (a '['
// without its closing ']' is a literal) or one character.
std::size_t token_length(std::string_view pattern, std::size_t p) {
    if (pattern[p] == '\\' && p + 1 < pattern.size())
        return 2;
    if (pattern[p] != '[')
        return 1;
    std::size_t i = p + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^'))
        ++i;
    const std::size_t start = i;
    while (i < pattern.size() && (pattern[i] != ']' || i == start))
        ++i;
    return i < pattern.size() ? i + 1 - p : 1;
}

// The reference: the set of text prefixes that each pattern prefix matches,
// one token at a time; whether one token matches one character is asked of
// the matcher itself (a one-token pattern against a one-character text).
bool reference_match(std::string_view pattern, std::string_view text) {
    std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
    row[0] = 1;
    for (std::size_t p = 0; p < pattern.size();) {
        std::fill(next.begin(), next.end(), 0);
        if (pattern[p] == '*') {
            char any = 0;
            for (std::size_t t = 0; t <= text.size(); ++t)
                next[t] = any = any || row[t];
            ++p;
        } else {
            const std::size_t length = token_length(pattern, p);
            for (std::size_t t = 0; t < text.size(); ++t)
                if (row[t] && component_matches(pattern.substr(p, length), text.substr(t, 1)))
                    next[t + 1] = 1;
            p += length;
        }
        row.swap(next);
    }
    return row[text.size()] != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        check_lines(parse_config(text), false);
        break;
    case 1:
        check_lines(parse_cmdline(text), true);
        break;
    default: {
        const std::size_t nul = text.find('\0');
        if (nul == std::string_view::npos)
            return 0;
        const std::string_view pattern = text.substr(0, nul);
        const std::string_view name = text.substr(nul + 1);
        const bool matched = component_matches(pattern, name);
        require(matched == component_matches(compact_pattern(pattern), name),
                "compacting stars changes nothing");
        require(matched == reference_match(pattern, name), "the matcher agrees with the reference");
        break;
    }
    }
    return 0;
}
