// The glob matcher of sysctl.d keys, one component at a time.
#include "platform/sysctl_d/key_glob.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using mibscope::sysctl_d::compact_pattern;
using mibscope::sysctl_d::component_matches;
using mibscope::sysctl_d::is_glob;

bool matches(const std::string &pattern, const std::string &text) {
    return component_matches(compact_pattern(pattern), text);
}

TEST(SysctlDGlob, MatchesAsGlobMatchesOnePathComponent) {
    struct glob_case {
        const char *pattern;
        const char *text;
        bool match;
    };
    const glob_case cases[] = {
        {"*", "eth0", true},
        {"*", "", true},
        {"eth*", "eth0", true},
        {"eth*", "veth0", false},
        {"*filter", "rp_filter", true},
        {"rp_filter", "arp_filter", false},
        {"*_filter", "arp_filter", true},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"eth?", "eth0", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false},
        {"a*b*c", "abcbc", true},
        {"[ab]x", "bx", true},
        {"[ab]x", "cx", false},
        {"[!ab]x", "cx", true},
        {"[^ab]x", "ax", false},
        {"[a-c]", "b", true},
        {"[a-c]", "d", false},
        {"[]]", "]", true},
        {"[a-]", "-", true},
        {"[abc", "[abc", true}, // no closing bracket: a literal '['
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"eth0/200", "eth0/200", true}, // '/' stands for a '.' inside a component
        {"eth*", "eth0/200", true},
        {"**a**", "bab", true},
    };
    for (const glob_case &c : cases)
        EXPECT_EQ(matches(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(SysctlDGlob, KeysWithWildcardsAreGlobs) {
    EXPECT_TRUE(is_glob("net.ipv4.conf.*.rp_filter"));
    EXPECT_TRUE(is_glob("kernel.?"));
    EXPECT_TRUE(is_glob("a[bc]"));
    EXPECT_FALSE(is_glob("kernel.domainname"));
    EXPECT_FALSE(is_glob("net.ipv4.conf.enp3s0/200.forwarding"));
}

// A thousand stars, or a pattern that makes a backtracking matcher try every
// way of splitting the text: a naive matcher would not end here.
TEST(SysctlDGlob, PathologicalPatternsStayFast) {
    const std::string stars(1000, '*');
    EXPECT_EQ(compact_pattern(stars), "*");
    std::string alternating;
    for (int i = 0; i < 1000; ++i)
        alternating += "*a";
    const std::string text(5000, 'a');
    EXPECT_TRUE(matches(stars, "anything"));
    EXPECT_TRUE(matches(alternating, text));
    EXPECT_FALSE(matches(alternating + "b", text));
    EXPECT_FALSE(matches(alternating, std::string(999, 'a')));
}

} // namespace

// Only a run of '*' tokens is one star: a '*' inside a set, or escaped, is a
// character of its own and stays, so compacting never changes what matches.
TEST(SysctlDGlob, CompactingKeepsStarsInsideSetsAndEscapes) {
    EXPECT_EQ(compact_pattern("a**b"), "a*b");
    EXPECT_EQ(compact_pattern("[**]x"), "[**]x");
    EXPECT_EQ(compact_pattern("\\**"), "\\**");
    EXPECT_EQ(compact_pattern("[c-**[c-X]"), "[c-**[c-X]");
    EXPECT_TRUE(matches("[c-**[c-X]", "*"));
}
