// The Configured list on this machine's /proc/sys, the boot configuration
// replaced inside a mount namespace of the program's own: fixture
// directories bound over the sysctl.d directories, sysctl.conf and
// /proc/cmdline, and a UTS namespace whose kernel.domainname the test sets,
// so that nothing of the machine changes.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/temp_files.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::checked;
using e2e::ending;
using e2e::line_with;
using tmux_test::tmux_session;

// Binds the fixture over every place the program reads its boot
// configuration from, sets the namespace's domain name, then runs the
// program: "$1" the fixture, "$2" the program.
constexpr const char *in_namespace =
    "set -e; f=$1; shift; "
    "for d in /etc/sysctl.d /run/sysctl.d /usr/local/lib/sysctl.d /usr/lib/sysctl.d "
    "/lib/sysctl.d; do if [ -d \"$d\" ]; then mount --bind \"$f/empty\" \"$d\"; fi; done; "
    "mount --bind \"$f/sysctl.d\" /etc/sysctl.d; "
    "if [ -e /etc/sysctl.conf ]; then mount --bind \"$f/sysctl.conf\" /etc/sysctl.conf; fi; "
    "mount --bind \"$f/cmdline\" /proc/cmdline; "
    "echo mibscope-running > /proc/sys/kernel/domainname; "
    "exec \"$@\"";

TEST(BootConfigE2E, ConfiguredListOnTheRealProcSys) {
    if (!tmux_test::tmux_available())
        GTEST_SKIP() << "tmux is not available";
    if (geteuid() != 0 || std::system("unshare -m --uts true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount and UTS namespaces here (they need root)";
    if (!std::filesystem::is_directory("/etc/sysctl.d") ||
        !std::filesystem::exists("/proc/sys/net/ipv4/conf/lo/rp_filter"))
        GTEST_SKIP() << "no /etc/sysctl.d or no net.ipv4.conf.lo.rp_filter";

    test_support::temp_dir fixture("boot-config-e2e");
    const std::string f = fixture.path();
    std::filesystem::create_directories(f + "/empty");
    test_support::write_file(f + "/sysctl.d/50-test.conf", "kernel.domainname = mibscope.example\n"
                                                           "net.ipv4.conf.*.rp_filter = 2\n"
                                                           "-net.ipv4.conf.all.rp_filter\n"
                                                           "kernel.no_such_parameter_here = 1\n");
    test_support::write_file(f + "/sysctl.conf", "");
    test_support::write_file(f + "/cmdline", "BOOT_IMAGE=/vmlinuz quiet\n");

    tmux_test::session_options terminal = e2e::terminal(120, 40);
    terminal.clipboard = true;
    tmux_session s(checked({"unshare", "-m", "--uts", "--propagation", "private", "sh", "-c",
                            in_namespace, "sh", f, E2E_REAL_PROGRAM}),
                   terminal);
    ASSERT_TRUE(s.wait_for_text("+ kernel", std::chrono::seconds(10))) << s.screen();
    s.type("c");
    ASSERT_TRUE(s.wait_for_text("Configured")) << s.screen();
    const std::string screen = s.screen();
    EXPECT_NE(line_with(screen, "kernel.domainname").find("differs"), std::string::npos) << screen;
    EXPECT_NE(line_with(screen, "kernel.domainname").find("mibscope.example → mibscope-running"),
              std::string::npos)
        << screen;
    EXPECT_NE(line_with(screen, "net.ipv4.conf.all.rp_filter").find("excluded"), std::string::npos)
        << screen;
    EXPECT_NE(line_with(screen, "net.ipv4.conf.lo.rp_filter").find(" 2 → "), std::string::npos)
        << screen;
    EXPECT_NE(line_with(screen, "net.ipv4.conf.default.rp_filter").find(" 2 → "), std::string::npos)
        << screen;
    EXPECT_NE(line_with(screen, "kernel.no_such_parameter_here").find("no such"), std::string::npos)
        << screen;
    // The first row is kernel.domainname; its winning line is on the bottom line.
    EXPECT_EQ(e2e::bottom_of(screen), "/etc/sysctl.d/50-test.conf:1");

    s.type("o");
    ASSERT_TRUE(s.wait_for_text("Running now: mibscope-running")) << s.screen();
    EXPECT_TRUE(s.wait_for_text("/etc/sysctl.d/50-test.conf:1: wins"));
    s.send_keys({"Enter"});
    ASSERT_TRUE(e2e::wait_gone(s, "Running now:"));

    s.type("y");
    ASSERT_TRUE(s.wait_for_text("Copied to the terminal's clipboard:")) << s.screen();
    EXPECT_EQ(s.paste_buffer(), "kernel.domainname = mibscope-running\n");
    s.send_keys({"Enter"});
    ASSERT_TRUE(e2e::wait_gone(s, "Copied to"));
    s.send_keys({"Escape"});
    ASSERT_TRUE(e2e::wait_gone(s, "Configured"));
    s.send_keys({"Escape"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

} // namespace
