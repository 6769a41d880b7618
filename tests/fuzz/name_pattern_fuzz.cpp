// The patterns of Find and the filter on arbitrary bytes.
//
// Input: byte 0 gives how many of the following bytes are the pattern; the
// rest is the name (cut at its first zero, as a C string is).
//
// Invariants: matching ends, reads nothing beyond the name's end (the
// sanitizer checks), and on ASCII texts agrees with a plain table of which
// pattern suffix matches which name suffix; a text is found in itself as a
// substring, an empty pattern and "*" match every name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/name_pattern.h"
#include "tests/fuzz/fuzz_check.h"

using fuzz::require;

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_char(char n, char p) {
    return lower(n) == lower(p) || (p == '.' && n == '/');
}

bool ascii(const std::string &s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Whether `pattern` matches `name` whole ('*' any run, '?' one character).
bool reference_glob(const std::string &pattern, const std::string &name) {
    const size_t m = pattern.size(), n = name.size();
    // at[j]: pattern[i:] matches name[j:], computed for i from m down to 0.
    std::vector<char> at(n + 1, 0), next(n + 1, 0);
    at[n] = 1;
    for (size_t i = m; i-- > 0;) {
        next.swap(at);
        at.assign(n + 1, 0);
        for (size_t j = n + 1; j-- > 0;) {
            const char p = pattern[i];
            if (p == '*')
                at[j] = next[j] || (j < n && at[j + 1]);
            else if (j < n && (p == '?' || same_char(name[j], p)))
                at[j] = next[j + 1];
        }
    }
    return at[0] != 0;
}

bool reference_contains(const std::string &part, const std::string &name) {
    for (size_t start = 0; start + part.size() <= name.size(); ++start) {
        size_t i = 0;
        while (i < part.size() && same_char(name[start + i], part[i]))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t pattern_size = std::min<size_t>(data[0], size - 1);
    const std::string pattern(reinterpret_cast<const char *>(data + 1), pattern_size);
    const std::string name_bytes(reinterpret_cast<const char *>(data + 1 + pattern_size),
                                 size - 1 - pattern_size);
    const std::string name = name_bytes.c_str(); // what a C string holds
    // The name alone in an allocation of its exact size, so that any read past
    // its terminating zero is caught.
    std::vector<char> exact(name.begin(), name.end());
    exact.push_back('\0');

    const mibscope::name_pattern compiled = mibscope::make_pattern(pattern);
    const bool matches = mibscope::pattern_matches(compiled, exact.data());
    const bool found = mibscope::pattern_found_in(compiled, exact.data());
    if (ascii(pattern) && ascii(name)) {
        const bool glob = pattern.find_first_of("*?") != std::string::npos;
        require(matches == (glob ? reference_glob(pattern, name)
                                 : reference_contains(pattern, name)),
                "a match differs from the reference");
        require(found == (glob ? reference_glob("*" + pattern + "*", name)
                               : reference_contains(pattern, name)),
                "a find in a text differs from the reference");
    }
    require(mibscope::pattern_matches(mibscope::make_pattern(""), exact.data()),
            "the empty pattern matches every name");
    require(mibscope::pattern_matches(mibscope::make_pattern("*"), exact.data()),
            "* matches every name");
    if (name.find_first_of("*?") == std::string::npos)
        require(mibscope::pattern_matches(mibscope::make_pattern(name), exact.data()),
                "a name contains itself");
    return 0;
}
