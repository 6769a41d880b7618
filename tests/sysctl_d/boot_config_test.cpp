// The boot configuration resolved as the boot applies it: which file wins,
// masking, the order across directories, globs against full keys,
// exclusions, the kernel command line and sysctl.conf.
#include "tests/sysctl_d/config_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using sysctl_d_test::config_fixture;
using strings = std::vector<std::string>;

TEST(SysctlDConfig, FilesApplyInNameOrderAcrossDirectoriesAndMaskByName) {
    config_fixture f;
    f.param("kernel/domainname");
    f.param("kernel/hostname");
    f.param("vm/swappiness");
    // Same name in /etc and /usr/lib: only /etc's is applied.
    f.file("etc/sysctl.d/50-site.conf", "kernel.hostname = etc\n");
    f.file("usr/lib/sysctl.d/50-site.conf", "kernel.hostname = vendor\nvm.swappiness = 1\n");
    // Later names win whatever their directory: 90 in /usr/lib beats 10 in /etc.
    f.file("etc/sysctl.d/10-early.conf", "kernel.domainname = etc-early\n");
    f.file("usr/lib/sysctl.d/90-late.conf", "kernel.domainname = lib-late\n");
    f.file("run/sysctl.d/20-run.conf", "kernel.domainname = run\n");
    f.file("usr/local/lib/sysctl.d/30-local.conf", "vm.swappiness = 30\n");
    // Not *.conf, hidden: never read.
    f.file("etc/sysctl.d/README", "vm.swappiness = 99\n");
    f.file("etc/sysctl.d/.hidden.conf", "vm.swappiness = 98\n");
    f.file("etc/sysctl.d/40-x.conf.disabled", "vm.swappiness = 97\n");
    const bootconf &c = f.read();

    strings order;
    for (std::size_t s = 0; s < c.source_count; ++s)
        order.push_back(f.where(s));
    EXPECT_EQ(order, (strings{"kernel command line", "etc/sysctl.d/10-early.conf",
                              "run/sysctl.d/20-run.conf", "usr/local/lib/sysctl.d/30-local.conf",
                              "etc/sysctl.d/50-site.conf", "usr/lib/sysctl.d/50-site.conf",
                              "usr/lib/sysctl.d/90-late.conf"}));
    EXPECT_EQ(c.sources[5].state, BOOTCONF_MASKED);
    EXPECT_EQ(c.sources[5].note, "masked by " + f.path("etc/sysctl.d/50-site.conf"));

    EXPECT_EQ(f.winner("kernel.domainname"), "usr/lib/sysctl.d/90-late.conf:1 = lib-late");
    EXPECT_EQ(f.story("kernel.domainname"),
              (strings{"etc/sysctl.d/10-early.conf:1 overridden run/sysctl.d/20-run.conf:1",
                       "run/sysctl.d/20-run.conf:1 overridden usr/lib/sysctl.d/90-late.conf:1",
                       "usr/lib/sysctl.d/90-late.conf:1 wins"}));
    EXPECT_EQ(f.winner("kernel.hostname"), "etc/sysctl.d/50-site.conf:1 = etc");
    EXPECT_EQ(f.story("kernel.hostname"), (strings{"etc/sysctl.d/50-site.conf:1 wins",
                                                   "usr/lib/sysctl.d/50-site.conf:1 masked"}));
    // The masked file's assignment is listed, and does not count.
    EXPECT_EQ(f.winner("vm.swappiness"), "usr/local/lib/sysctl.d/30-local.conf:1 = 30");
    // Tree order: kernel.domainname, kernel.hostname, vm.swappiness.
    EXPECT_EQ(f.names(), (strings{"kernel.domainname", "kernel.hostname", "vm.swappiness"}));
}

TEST(SysctlDConfig, ALinkToDevNullMasksTheNameEverywhereBelow) {
    config_fixture f;
    f.param("kernel/hostname");
    f.link("etc/sysctl.d/50-site.conf", "/dev/null");
    f.file("run/sysctl.d/50-site.conf", "kernel.hostname = run\n");
    f.file("usr/lib/sysctl.d/50-site.conf", "kernel.hostname = vendor\n");
    const bootconf &c = f.read();
    ASSERT_EQ(c.source_count, 4u);
    EXPECT_EQ(c.sources[1].state, BOOTCONF_MASKED);
    EXPECT_EQ(std::string(c.sources[1].note), "a link to /dev/null: masks every file of its name");
    EXPECT_EQ(c.sources[2].state, BOOTCONF_MASKED);
    EXPECT_EQ(c.sources[3].state, BOOTCONF_MASKED);
    EXPECT_EQ(f.winner("kernel.hostname"), "none");
    EXPECT_EQ(f.story("kernel.hostname"), (strings{"run/sysctl.d/50-site.conf:1 masked",
                                                   "usr/lib/sysctl.d/50-site.conf:1 masked"}));
}

TEST(SysctlDConfig, LibIsReadOnceWhenItIsUsrLibUnderAnotherName) {
    config_fixture f;
    f.param("vm/swappiness");
    f.file("usr/lib/sysctl.d/10-a.conf", "vm.swappiness = 5\n");
    f.link("lib", "usr/lib");
    const bootconf &c = f.read();
    ASSERT_EQ(c.source_count, 2u);
    EXPECT_EQ(f.where(1), "usr/lib/sysctl.d/10-a.conf");
    EXPECT_EQ(f.winner("vm.swappiness"), "usr/lib/sysctl.d/10-a.conf:1 = 5");
}

// sysctl.d(5)'s own example: every rp_filter set to 2 by the glob, except
// "all", which is excluded, and hub0, which has a full key of its own
// (whether that comes before or after the glob).
TEST(SysctlDConfig, GlobsSkipFullKeysAndExclusions) {
    config_fixture f;
    for (const char *iface : {"all", "default", "eth0", "hub0", "eth0.200"}) {
        f.param(std::string("net/ipv4/conf/") + iface + "/rp_filter");
        f.param(std::string("net/ipv4/conf/") + iface + "/arp_filter");
    }
    f.file("etc/sysctl.d/10-hub.conf", "net.ipv4.conf.hub0.rp_filter = 1\n");
    f.file("etc/sysctl.d/20-rp_filter.conf", "net.ipv4.conf.default.rp_filter = 2\n"
                                             "net.ipv4.conf.*.rp_filter = 2\n"
                                             "-net.ipv4.conf.all.rp_filter\n");
    const bootconf &c = f.read();
    EXPECT_EQ(f.winner("net.ipv4.conf.eth0.rp_filter"), "etc/sysctl.d/20-rp_filter.conf:2 = 2");
    EXPECT_EQ(f.winner("net.ipv4.conf.eth0/200.rp_filter"), "etc/sysctl.d/20-rp_filter.conf:2 = 2");
    EXPECT_EQ(f.winner("net.ipv4.conf.hub0.rp_filter"), "etc/sysctl.d/10-hub.conf:1 = 1");
    EXPECT_EQ(f.story("net.ipv4.conf.hub0.rp_filter"),
              (strings{"etc/sysctl.d/10-hub.conf:1 wins",
                       "etc/sysctl.d/20-rp_filter.conf:2 glob beaten etc/sysctl.d/10-hub.conf:1"}));
    EXPECT_EQ(f.winner("net.ipv4.conf.all.rp_filter"), "none");
    EXPECT_EQ(f.story("net.ipv4.conf.all.rp_filter"),
              (strings{"etc/sysctl.d/20-rp_filter.conf:2 glob beaten "
                       "etc/sysctl.d/20-rp_filter.conf:3",
                       "etc/sysctl.d/20-rp_filter.conf:3 excludes"}));
    // The full key "default" beats the glob on the line after it.
    EXPECT_EQ(f.winner("net.ipv4.conf.default.rp_filter"), "etc/sysctl.d/20-rp_filter.conf:1 = 2");
    // arp_filter is never matched.
    EXPECT_EQ(f.param_named("net.ipv4.conf.eth0.arp_filter"), nullptr);
    EXPECT_EQ(f.names(),
              (strings{"net.ipv4.conf.all.rp_filter", "net.ipv4.conf.default.rp_filter",
                       "net.ipv4.conf.eth0.rp_filter", "net.ipv4.conf.eth0/200.rp_filter",
                       "net.ipv4.conf.hub0.rp_filter"}));
    EXPECT_EQ(c.line_count, 4u);
}

// A leading '-' both ways: before '=' it only marks the assignment whose
// failure is ignored (it still sets); without '=' it is an exclusion, which
// also replaces an earlier full assignment of the key.
TEST(SysctlDConfig, LeadingDashIgnoresFailureOrExcludes) {
    config_fixture f;
    f.param("kernel/a");
    f.param("kernel/b");
    f.file("etc/sysctl.d/10-a.conf", "-kernel.a = 1\nkernel.b = 1\n");
    f.file("etc/sysctl.d/20-b.conf", "-kernel.b\n");
    const bootconf &c = f.read();
    EXPECT_EQ(f.winner("kernel.a"), "etc/sysctl.d/10-a.conf:1 = 1");
    EXPECT_TRUE(c.lines[0].ignore_failure);
    EXPECT_EQ(f.winner("kernel.b"), "none");
    EXPECT_EQ(f.story("kernel.b"),
              (strings{"etc/sysctl.d/10-a.conf:2 overridden etc/sysctl.d/20-b.conf:1",
                       "etc/sysctl.d/20-b.conf:1 excludes"}));
}

// Between globs, the later entry of the key table wins; a glob repeated with
// the same value keeps its first place in that table, so a different glob
// between the two still comes after it.
TEST(SysctlDConfig, BetweenGlobsTheTableOrderDecides) {
    config_fixture f;
    f.param("net/a/x");
    f.file("etc/sysctl.d/10.conf", "net.*.x = 1\nnet.?.x = 2\nnet.*.x = 1\n");
    f.file("etc/sysctl.d/20.conf", "net.[a].x = 3\nnet.[a].x = 4\n");
    f.read();
    EXPECT_EQ(f.winner("net.a.x"), "etc/sysctl.d/20.conf:2 = 4");
    EXPECT_EQ(f.story("net.a.x"),
              (strings{"etc/sysctl.d/10.conf:1 overridden etc/sysctl.d/10.conf:3",
                       "etc/sysctl.d/10.conf:2 overridden etc/sysctl.d/20.conf:2",
                       "etc/sysctl.d/10.conf:3 overridden etc/sysctl.d/20.conf:2",
                       "etc/sysctl.d/20.conf:1 overridden etc/sysctl.d/20.conf:2",
                       "etc/sysctl.d/20.conf:2 wins"}));
    f.file("etc/sysctl.d/20.conf", "");
    f.read();
    // Without 20.conf: 10.conf:3 repeats line 1's value, which keeps the
    // table place before net.?.x, so line 2 is applied last.
    EXPECT_EQ(f.winner("net.a.x"), "etc/sysctl.d/10.conf:2 = 2");
}

// Keys that name nothing: a typo, a glob that matches nothing, a directory
// key written in either separator style.
TEST(SysctlDConfig, KeysNamingNoParameterAreListedAfterTheTree) {
    config_fixture f;
    f.param("net/ipv4/conf/enp3s0.200/forwarding");
    f.param("vm/swappiness");
    f.file("etc/sysctl.d/10.conf", "vm.swapiness = 10\n"
                                   "net/ipv4/conf/enp3s0.200/forwarding = 1\n"
                                   "net.ipv4.conf.nosuch*.forwarding = 1\n"
                                   "vm.swappiness = 20\n"
                                   "kernel/no_such = 1\n"
                                   "kernel.no_such = 2\n");
    f.read();
    EXPECT_EQ(f.names(),
              (strings{"net.ipv4.conf.enp3s0/200.forwarding", "vm.swappiness", "vm.swapiness",
                       "net.ipv4.conf.nosuch*.forwarding", "kernel/no_such"}));
    // Both spellings of the key are one parameter, shown as first written.
    EXPECT_EQ(f.winner("kernel/no_such"), "etc/sysctl.d/10.conf:6 = 2");
    EXPECT_EQ(f.param_named("vm.swapiness")->node, nullptr);
    EXPECT_EQ(f.winner("vm.swapiness"), "etc/sysctl.d/10.conf:1 = 10");
    EXPECT_EQ(f.winner("net.ipv4.conf.enp3s0/200.forwarding"), "etc/sysctl.d/10.conf:2 = 1");
}

// The kernel applies its command line's sysctl.* before any file: a file
// (full key or glob) overrides it; an exclusion does not undo it.
TEST(SysctlDConfig, TheKernelCommandLineComesFirst) {
    config_fixture f;
    f.param("vm/swappiness");
    f.param("kernel/a");
    f.param("kernel/b");
    f.file("proc/cmdline", "quiet sysctl.vm.swappiness=5 sysctl.kernel.a=1 sysctl.kernel.b=1 "
                           "sysctl.kernel.b=2\n");
    f.file("usr/lib/sysctl.d/10.conf", "vm.swappiness = 60\nkernel.* = 9\n-kernel.b\n");
    const bootconf &c = f.read();
    EXPECT_EQ(std::string(c.sources[0].path), "kernel command line");
    EXPECT_EQ(f.winner("vm.swappiness"), "usr/lib/sysctl.d/10.conf:1 = 60");
    EXPECT_EQ(f.story("vm.swappiness"),
              (strings{"kernel command line:2 overridden usr/lib/sysctl.d/10.conf:1",
                       "usr/lib/sysctl.d/10.conf:1 wins"}));
    EXPECT_EQ(f.winner("kernel.a"), "usr/lib/sysctl.d/10.conf:2 = 9");
    EXPECT_EQ(f.winner("kernel.b"), "kernel command line:5 = 2");
    // Without a command line file the source says why.
    std::filesystem::remove(f.path("proc/cmdline"));
    const bootconf &none = f.read();
    EXPECT_EQ(none.sources[0].state, BOOTCONF_UNREADABLE);
}

TEST(SysctlDConfig, SysctlConfIsAppliedOnlyThroughALinkToIt) {
    config_fixture f;
    f.param("kernel/hostname");
    f.file("etc/sysctl.conf", "# local settings\nkernel.hostname = conf\n");
    {
        // Not linked: listed as not applied, its assignment does not count.
        const bootconf &c = f.read();
        ASSERT_EQ(c.source_count, 2u);
        EXPECT_EQ(f.where(1), "etc/sysctl.conf");
        EXPECT_EQ(c.sources[1].state, BOOTCONF_NOT_APPLIED);
        EXPECT_EQ(f.winner("kernel.hostname"), "none");
        EXPECT_EQ(f.story("kernel.hostname"), (strings{"etc/sysctl.conf:2 not applied"}));
    }
    // Linked as Debian links it: applied under the link's name, in its place.
    f.link("etc/sysctl.d/99-sysctl.conf", "../sysctl.conf");
    f.file("usr/lib/sysctl.d/50-vendor.conf", "kernel.hostname = vendor\n");
    const bootconf &c = f.read();
    ASSERT_EQ(c.source_count, 3u);
    EXPECT_EQ(f.where(2), "etc/sysctl.d/99-sysctl.conf");
    EXPECT_EQ(c.sources[2].state, BOOTCONF_APPLIED);
    EXPECT_EQ(std::string(c.sources[2].note), "links to " + f.path("etc/sysctl.conf"));
    EXPECT_EQ(f.winner("kernel.hostname"), "etc/sysctl.d/99-sysctl.conf:2 = conf");
}

} // namespace
