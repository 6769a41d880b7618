// The patterns of Find and the filter: substrings, globs, case, the two
// separators, anchors, long runs of '*' and bytes that are not UTF-8.
#include <gtest/gtest.h>
#include <string>

#include "app/name_pattern.h"

namespace {

using mibscope::make_pattern;
using mibscope::pattern_found_in;
using mibscope::pattern_matches;

TEST(NamePattern, SubstringsAndGlobsMatchAsDocumented) {
    const struct {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        // Without '*' or '?': a part of the name, any case, '.' also for '/'.
        {"dirty", "vm.dirty_ratio", true},
        {"DIRTY_Ratio", "vm.dirty_ratio", true},
        {"vm.dirty", "vm.dirty_ratio", true},
        {"ratio", "vm.dirty_ratio", true},
        {"rp_filter", "net.ipv4.conf.all.arp_filter", true}, // a part: only a glob is whole
        {"conf.eth0.1.rp", "net.ipv4.conf.eth0/1.rp_filter", true},
        {"eth0/1", "net.ipv4.conf.eth0.1.rp_filter", false}, // '/' of a pattern is itself
        {"dirty_ratio_", "vm.dirty_ratio", false},
        {"", "anything", true},
        // A glob is the whole name.
        {"net.ipv4.conf.*.rp_filter", "net.ipv4.conf.eth0.rp_filter", true},
        {"net.ipv4.conf.*.rp_filter", "net.ipv4.conf.all.arp_filter", false},
        {"net.ipv4.conf.*.rp_filter", "net.ipv4.conf.eth0.rp_filter_x", false},
        {"NET.*.RP_FILTER", "net.ipv4.conf.eth0/1.rp_filter", true},
        {"vm.dirty*", "vm.dirty_ratio", true},
        {"vm.dirty*", "x.vm.dirty_ratio", false}, // anchored at the start
        {"*ratio", "vm.dirty_ratio", true},
        {"*ratio", "vm.dirty_ratio_max", false}, // anchored at the end
        {"*", "", true},
        {"*", "vm.swappiness", true},
        {"vm.swappines?", "vm.swappiness", true},
        {"vm.swappines?", "vm.swappines", false},
        {"vm.swappiness?", "vm.swappiness", false},
        {"?", "", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXcYb", false},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // '?' takes a whole UTF-8 character, or one byte that starts none.
        {"kernel.?", "kernel.\xc3\xa9", true},
        {"kernel.??", "kernel.\xc3\xa9", false},
        {"kernel.??", "kernel.\xc3\x41", true},
        {"k?x",
         "k\xff"
         "x",
         true},
        {"*\xe6", "x\xe6", true},
        {"\xc3", "a\xc3", true},
        {"zz", "a\xc3", false},
        {"?", "\xf0\x9f", false}, // a cut sequence is two stray bytes
        {"??", "\xf0\x9f", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pattern_matches(make_pattern(c.pattern), c.name), c.matches)
            << '"' << c.pattern << "\" on \"" << c.name << '"';
}

TEST(NamePattern, AThousandStarsMatchWithoutBlowingUp) {
    const std::string stars(1000, '*');
    const std::string name(5000, 'a');
    EXPECT_TRUE(pattern_matches(make_pattern(stars), name.c_str()));
    EXPECT_TRUE(pattern_matches(make_pattern(stars + "a"), name.c_str()));
    EXPECT_FALSE(pattern_matches(make_pattern(stars + "b"), name.c_str()));
    // Stars between characters are not runs: each is its own '*'.
    std::string spread;
    for (int i = 0; i < 1000; ++i)
        spread += "a*";
    spread += 'b';
    EXPECT_FALSE(pattern_matches(make_pattern(spread), name.c_str()));
    EXPECT_EQ(make_pattern(stars).text, "*");
}

TEST(NamePattern, DescriptionsAreSearchedForAnyPart) {
    const char *text = "This control is used to define how aggressive the kernel will swap";
    EXPECT_TRUE(pattern_found_in(make_pattern("SWAP"), text));
    EXPECT_TRUE(pattern_found_in(make_pattern("agg*ive"), text));
    EXPECT_TRUE(pattern_found_in(make_pattern("*swap"), text));
    EXPECT_FALSE(pattern_found_in(make_pattern("swapx*"), text));
    EXPECT_FALSE(pattern_found_in(make_pattern("zzz"), ""));
}

} // namespace
