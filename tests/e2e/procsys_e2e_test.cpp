// The program itself, read-only, on this machine's /proc/sys in a real terminal.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::checked;
using e2e::ending;
using e2e::terminal;
using e2e::wait_bottom;
using tmux_test::tmux_session;

std::string first_line(const char *path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(ProcSysE2E, BrowseKernelParametersReadOnly) {
    if (!tmux_test::tmux_available())
        GTEST_SKIP() << "tmux is not available";
    const std::string ostype = first_line("/proc/sys/kernel/ostype");
    if (ostype.empty())
        GTEST_SKIP() << "no readable /proc/sys/kernel/ostype";

    tmux_session s(checked({E2E_REAL_PROGRAM, "-V"}), terminal(120, 40));
    ASSERT_TRUE(s.wait_for_text("MibScope 0.0.3", std::chrono::seconds(10)));
    ASSERT_TRUE(s.wait_for_text("+ kernel"));
    // Move down to kernel, whatever comes before it on this machine, expand
    // it and move on to kernel.ostype.
    ASSERT_TRUE(e2e::move_down_to(s, "kernel", 40)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("- kernel"));
    ASSERT_TRUE(e2e::move_down_to(s, "kernel.ostype", 400)) << s.screen();
    EXPECT_NE(e2e::line_with(s.screen(), ".ostype").find(ostype), std::string::npos) << s.screen();
    s.send_keys({"Home"});
    ASSERT_TRUE(e2e::move_down_to(s, "kernel", 40)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("+ kernel"));
    s.send_keys({"Escape"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

// The entries of /proc/sys/net/ipv4 after "ip_forward" in byte order whose
// names contain "ip_forward": the next matches of a search for it.
std::vector<std::string> later_ip_forward_entries() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/sys/net/ipv4", error)) {
        const std::string name = entry.path().filename().string();
        if (name > "ip_forward" && name.find("ip_forward") != std::string::npos)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProcSysE2E, SlashFindsAParameterByNameAndEnterTheNextMatch) {
    if (!tmux_test::tmux_available())
        GTEST_SKIP() << "tmux is not available";
    if (!std::filesystem::exists("/proc/sys/net/ipv4/ip_forward"))
        GTEST_SKIP() << "no /proc/sys/net/ipv4/ip_forward";

    tmux_session s(checked({E2E_REAL_PROGRAM}), terminal(120, 40));
    ASSERT_TRUE(s.wait_for_text("+ kernel", std::chrono::seconds(10)));
    s.type("/");
    ASSERT_TRUE(s.wait_for_text("Part of a parameter name:")) << s.screen();
    s.type("ip_forward");
    s.send_keys({"Enter"});
    ASSERT_TRUE(wait_bottom(s, "net.ipv4.ip_forward")) << s.screen();
    EXPECT_NE(e2e::line_with(s.screen(), ".ip_forward"), "") << s.screen();

    // The form starts with the last text: Enter finds the next match.
    const std::vector<std::string> later = later_ip_forward_entries();
    s.type("/");
    ASSERT_TRUE(s.wait_for_text("Part of a parameter name:")) << s.screen();
    s.send_keys({"Enter"});
    const std::string next = later.empty() ? "net.ipv4.ip_forward" : "net.ipv4." + later[0];
    EXPECT_TRUE(wait_bottom(s, next)) << s.screen();
    s.send_keys({"Escape"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

} // namespace
