// sysctl.d lines and the kernel command line's sysctl.* words.
#include "platform/bootconf.h"
#include "platform/sysctl_d/config_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace mibscope::sysctl_d;

// The first separator in a key decides what it means. After a leading '/', dots and slashes swap
// roles, so "key/middle.part.with.dots/foo" becomes "key.middle/part/with/dots.foo". Empty and "."
// components are also dropped.
TEST(SysctlDText, TheFirstSeparatorDecidesWhatDotsAndSlashesMean) {
    struct name_case {
        const char *key;
        const char *name;
    };
    const name_case cases[] = {
        {"kernel.domainname", "kernel.domainname"},
        {"kernel/domainname", "kernel.domainname"},
        {"net.ipv4.conf.enp3s0/200.forwarding", "net.ipv4.conf.enp3s0/200.forwarding"},
        {"net/ipv4/conf/enp3s0.200/forwarding", "net.ipv4.conf.enp3s0/200.forwarding"},
        {"key/middle.part.with.dots/foo", "key.middle/part/with/dots.foo"},
        {"key.middle/part/with/dots.foo", "key.middle/part/with/dots.foo"},
        {"/kernel//domainname/", "kernel.domainname"},
        {"kernel/./domainname", "kernel.domainname"},
        {"vm", "vm"},
    };
    for (const name_case &c : cases)
        EXPECT_EQ(key_name(c.key), c.name) << c.key;
}

// This holds the fields of a parsed line that the tests compare, so a whole list can be checked
// with one EXPECT_EQ through the defaulted ==.
struct line_view {
    unsigned line;
    int kind;
    std::string key;
    std::string value;
    bool ignore_failure;
    bool glob;
    bool operator==(const line_view &) const = default;
};

// gtest uses this to print a line_view when an expectation fails. A trailing " -" marks
// ignore_failure and " glob" marks a glob key.
std::ostream &operator<<(std::ostream &os, const line_view &l) {
    return os << l.line << " kind " << l.kind << " [" << l.key << "]=[" << l.value << "]"
              << (l.ignore_failure ? " -" : "") << (l.glob ? " glob" : "");
}

// The raw text and the problem message are left out, so tests check them separately.
std::vector<line_view> view(const std::vector<config_line> &lines) {
    std::vector<line_view> out;
    for (const config_line &l : lines)
        out.push_back({l.line, l.kind, l.key, l.value, l.ignore_failure, l.glob});
    return out;
}

TEST(SysctlDText, LinesAssignExcludeOrAreBad) {
    const std::string content = "# comment\n"
                                "; also a comment\n"
                                "\n"
                                "   \t\n"
                                "  kernel.domainname  =  example.com  \n"
                                "-net.ipv4.ip_forward=1\n"
                                "-net.ipv4.conf.all.rp_filter\n"
                                "net.ipv4.conf.*.rp_filter = 2\n"
                                "just words\n"
                                "kernel.x = a = b\n"
                                "  # indented comment\n"
                                "vm.empty =\n";
    const std::vector<line_view> expected = {
        {5, BOOTCONF_ASSIGN, "kernel.domainname", "example.com", false, false},
        {6, BOOTCONF_ASSIGN, "net.ipv4.ip_forward", "1", true, false},
        {7, BOOTCONF_EXCLUDE, "net.ipv4.conf.all.rp_filter", "", false, false},
        {8, BOOTCONF_ASSIGN, "net.ipv4.conf.*.rp_filter", "2", false, true},
        {9, BOOTCONF_BAD, "", "", false, false},
        {10, BOOTCONF_ASSIGN, "kernel.x", "a = b", false, false},
        {12, BOOTCONF_ASSIGN, "vm.empty", "", false, false},
    };
    const std::vector<config_line> lines = parse_config(content);
    EXPECT_EQ(view(lines), expected);
    ASSERT_EQ(lines.size(), expected.size());
    // The raw text is kept untrimmed, even though the key and value are trimmed.
    EXPECT_EQ(lines[0].text, "  kernel.domainname  =  example.com  ");
    EXPECT_EQ(lines[4].problem, "not an assignment (no '=')");
}

// Line ends: LF, CRLF, a lone CR and a NUL byte each end a line; a UTF-8
// byte-order mark stays part of the first key, which then names nothing.
TEST(SysctlDText, LineEndsAndTheByteOrderMark) {
    const std::string content = std::string("\xEF\xBB\xBF"
                                            "a.b = 1\r\n"
                                            "c.d = 2\r"
                                            "e.f = 3") +
                                '\0' + "g.h = 4";
    const std::vector<config_line> lines = parse_config(content);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].key, "\xEF\xBB\xBF"
                            "a.b");
    EXPECT_NE(lines[0].problem.find("byte-order mark"), std::string::npos);
    EXPECT_EQ(lines[1].key, "c.d");
    EXPECT_EQ(lines[1].value, "2");
    EXPECT_EQ(lines[1].line, 2u);
    EXPECT_EQ(lines[2].line, 3u);
    EXPECT_EQ(lines[3].line, 4u);
    EXPECT_EQ(lines[3].value, "4");
}

TEST(SysctlDText, AnEqualsSignWithoutKeyIsBadWithoutValueIsAnEmptyValue) {
    // Both "-" and " - = 1" leave an empty key once the dash is removed, so both are bad.
    // "kernel.x=" is still a valid assignment with an empty value.
    const std::vector<config_line> lines = parse_config("= 5\n-\n - = 1\nkernel.x=\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, BOOTCONF_BAD);
    EXPECT_EQ(lines[0].problem, "no key");
    EXPECT_EQ(lines[1].kind, BOOTCONF_BAD);
    EXPECT_EQ(lines[2].kind, BOOTCONF_BAD);
    EXPECT_EQ(lines[3].kind, BOOTCONF_ASSIGN);
    EXPECT_EQ(lines[3].value, "");
}

TEST(SysctlDText, ALineOverOneMebibyteEndsTheFile) {
    // The oversized second line becomes one bad entry, and the lines after it are not parsed, so
    // "c.d" never appears.
    const std::string content = "a.b = 1\n" + std::string(max_line + 1, 'x') + "\nc.d = 2\n";
    const std::vector<config_line> lines = parse_config(content);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].key, "a.b");
    EXPECT_EQ(lines[1].kind, BOOTCONF_BAD);
    EXPECT_EQ(lines[1].line, 2u);
    // The stored text of the oversized line is cut down rather than kept at full length.
    EXPECT_LT(lines[1].text.size(), 100u);
    // A line of exactly the limit is still read.
    EXPECT_EQ(parse_config("k." + std::string(max_line - 6, 'y') + " = 1\n").size(), 1u);
}

TEST(SysctlDText, CommandLineSysctlWords) {
    // Command line words are numbered by position: BOOT_IMAGE is 1 and root is 2, so
    // sysctl.vm.swappiness is 3. A quoted value such as "a b" stays inside one word.
    const std::string cmdline = "BOOT_IMAGE=/vmlinuz root=/dev/sda1 sysctl.vm.swappiness=10 "
                                "sysctl/kernel/domainname=\"a b\" quiet sysctl.kernel.x "
                                "\"sysctl.net.ipv4.ip_forward=1\" sysctlfoo=1 sysctl.=3 "
                                "-- sysctl.vm.after=1\n";
    // Word 6 has no '=' and word 9 has an empty key, so both are bad. Word 8 lacks the "sysctl."
    // or "sysctl/" prefix and is skipped. Nothing after "--" is taken.
    const std::vector<line_view> expected = {
        {3, BOOTCONF_ASSIGN, "vm.swappiness", "10", false, false},
        {4, BOOTCONF_ASSIGN, "kernel.domainname", "a b", false, false},
        {6, BOOTCONF_BAD, "", "", false, false},
        {7, BOOTCONF_ASSIGN, "net.ipv4.ip_forward", "1", false, false},
        {9, BOOTCONF_BAD, "", "", false, false},
    };
    const std::vector<config_line> lines = parse_cmdline(cmdline);
    EXPECT_EQ(view(lines), expected);
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[1].text, "sysctl/kernel/domainname=\"a b\"");
}

} // namespace
