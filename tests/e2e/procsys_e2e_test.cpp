// The program itself, read-only, on this machine's /proc/sys in a real terminal.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/procfs/doc_files.h"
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
    ASSERT_TRUE(s.wait_for_text("Part of a parameter name")) << s.screen();
    s.type("ip_forward");
    s.send_keys({"Enter"});
    ASSERT_TRUE(wait_bottom(s, "net.ipv4.ip_forward")) << s.screen();
    EXPECT_NE(e2e::line_with(s.screen(), ".ip_forward"), "") << s.screen();

    // The form starts with the last text: Enter finds the next match.
    const std::vector<std::string> later = later_ip_forward_entries();
    s.type("/");
    ASSERT_TRUE(s.wait_for_text("Part of a parameter name")) << s.screen();
    s.send_keys({"Enter"});
    const std::string next = later.empty() ? "net.ipv4.ip_forward" : "net.ipv4." + later[0];
    EXPECT_TRUE(wait_bottom(s, next)) << s.screen();
    s.send_keys({"Escape"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

// The filter on the real tree: every vm.dirty* parameter with its value on one
// screen, and Enter on one of them focuses it in the tree.
TEST(ProcSysE2E, FilterListsEveryMatchWithItsValueAndGoesToTheChosenOne) {
    if (!tmux_test::tmux_available())
        GTEST_SKIP() << "tmux is not available";
    std::vector<std::string> dirty; // the file names under /proc/sys/vm
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/sys/vm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("dirty") && entry.is_regular_file())
            dirty.push_back(name);
    }
    if (std::find(dirty.begin(), dirty.end(), "dirty_ratio") == dirty.end())
        GTEST_SKIP() << "no /proc/sys/vm/dirty_ratio";

    tmux_session s(checked({E2E_REAL_PROGRAM}), terminal(120, 40));
    ASSERT_TRUE(s.wait_for_text("+ kernel", std::chrono::seconds(10)));
    s.type("\\");
    ASSERT_TRUE(s.wait_for_text(" Filter ")) << s.screen();
    s.type("vm.dirty");
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("parameters by name: vm.dirty")) << s.screen();
    const std::string screen = s.screen();
    for (const std::string &name : dirty) {
        const std::string line = e2e::line_with(screen, "vm." + name + " ");
        const std::string value = first_line(("/proc/sys/vm/" + name).c_str());
        EXPECT_NE(line.find("vm." + name + " "), std::string::npos) << name << "\n" << screen;
        // The value stands whole after the name: a blank before it, no digit after it.
        const size_t at = line.find(" " + value, line.find("vm." + name + " "));
        ASSERT_NE(at, std::string::npos) << name << "\n" << screen;
        const size_t after = at + 1 + value.size();
        EXPECT_TRUE(after == line.size() || !std::isdigit(static_cast<unsigned char>(line[after])))
            << name << "\n"
            << screen;
    }
    ASSERT_TRUE(e2e::move_down_to(s, "vm.dirty_ratio", 40)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("- vm")) << s.screen();
    EXPECT_TRUE(wait_bottom(s, "vm.dirty_ratio")) << s.screen();
    EXPECT_NE(e2e::line_with(s.screen(), ".dirty_ratio"), "") << s.screen();
    s.send_keys({"Escape"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

// With the kernel's documentation installed, -d shows a parameter's one-line
// description beside its name, "Open [Properties]" for a longer one, and the
// properties box shows the longer one.
TEST(ProcSysE2E, DescriptionsFromTheKernelDocumentation) {
    if (!tmux_test::tmux_available())
        GTEST_SKIP() << "tmux is not available";
    if (first_line("/proc/sys/kernel/cap_last_cap").empty() ||
        first_line("/proc/sys/kernel/hostname").empty())
        GTEST_SKIP() << "no readable kernel.cap_last_cap and kernel.hostname";
    if (mibscope::procfs::find_documentation(MIBSCOPE_DOC_ROOTS, mibscope::procfs::kernel_release())
            .empty())
        GTEST_SKIP() << "no kernel documentation installed (Debian: linux-doc)";

    tmux_session s(checked({E2E_REAL_PROGRAM, "-d"}), terminal(160, 40));
    ASSERT_TRUE(s.wait_for_text("+ kernel", std::chrono::seconds(10)));
    ASSERT_TRUE(e2e::move_down_to(s, "kernel", 40)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("- kernel"));
    ASSERT_TRUE(e2e::move_down_to(s, "kernel.cap_last_cap", 400)) << s.screen();
    EXPECT_NE(e2e::line_with(s.screen(), "cap_last_cap")
                  .find("Highest valid capability of the running kernel."),
              std::string::npos)
        << s.screen();
    ASSERT_TRUE(e2e::move_down_to(s, "kernel.hostname", 400)) << s.screen();
    EXPECT_NE(e2e::line_with(s.screen(), ".hostname ").find("Open [Properties]"), std::string::npos)
        << s.screen();
    s.send_keys({"p"});
    ASSERT_TRUE(s.wait_for_text("These files can be used to set the NIS/YP domainname"))
        << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(e2e::wait_gone(s, "NIS/YP"));
    s.send_keys({"Escape"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

} // namespace
