// What the kernel layer does to the user's texts, on the real program in
// tmux: writes the kernel takes only in part or that are empty (cut by a file
// size limit, and on the real kernel), and the flags an ordinary user sees.
// The in-memory kernel's partial writes, a directory replaced by a link after
// the snapshot, a value beyond the size cap, and names and values that look
// like markup run in one process (tests/app_screen).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::box_with;
using e2e::checked;
using e2e::ending;
using e2e::fresh_fixture_sys;
using e2e::read_file;
using e2e::terminal;
using e2e::wait_bottom;
using e2e::wait_gone;
using test_support::temp_dir;
using tmux_test::tmux_session;

const char *const form_last_line = "Write the new value in form. TAB to switch to buttons.";

class KernelFaultsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_test::tmux_available())
            GTEST_SKIP() << "tmux is not available";
    }
};

// Opens the form on the focused row, clears its field, types `text` (none:
// an empty field) and accepts it; waits for the result box holding `shown`.
bool set_text(tmux_session &s, const std::string &text, const std::string &shown) {
    s.send_keys({"s"});
    if (!s.wait_for_text(form_last_line))
        return false;
    s.send_keys(std::vector<std::string>(60, "BSpace"));
    if (!text.empty())
        s.type(text);
    s.send_keys({"Enter"});
    return s.wait_for_text(shown);
}

// Closes the box on screen and waits for the menu.
bool close_box(tmux_session &s, const std::string &gone) {
    s.send_keys({"Enter"});
    return wait_gone(s, gone) && s.wait_for_text("<Quit>");
}

// A fixture file whose writes are cut at 3 bytes by the file size limit
// stands in for a kernel handler that stores "10" of "10 20" and refuses the
// rest; the empty text is written as a newline, so the file holds it.
TEST_F(KernelFaultsE2E, PartialEmptyAndWriteOnlyWritesOnAFixtureFile) {
    const fs::path root =
        fresh_fixture_sys({{"vm/drop_caches", "", 0200}, {"vm/swappiness", "60\n"}});
    tmux_session s(checked({"prlimit", "--fsize=3", "--", E2E_FIXTURE_PROGRAM}), terminal());
    ASSERT_TRUE(s.wait_for_text("+ vm"));
    s.send_keys({"Enter", "Down"});
    ASSERT_TRUE(wait_bottom(s, "vm.drop_caches"));

    // Write-only: the reason is the current value, the field starts empty.
    s.send_keys({"s"});
    ASSERT_TRUE(s.wait_for_text("Current value: No RD flag.")) << s.screen();
    const auto form = box_with(s.screen(), "vm.drop_caches,");
    ASSERT_FALSE(form.text.empty()) << s.screen();
    EXPECT_EQ(form.text.back(), form_last_line) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("No RD flag -> ")) << s.screen();
    EXPECT_EQ(read_file(root / "vm" / "drop_caches"), "\n");
    ASSERT_TRUE(close_box(s, "No RD flag ->"));

    s.send_keys({"Down"});
    ASSERT_TRUE(wait_bottom(s, "vm.swappiness"));
    ASSERT_TRUE(set_text(s, "", "60 -> ")) << s.screen();
    EXPECT_EQ(read_file(root / "vm" / "swappiness"), "\n");
    ASSERT_TRUE(close_box(s, "60 ->"));

    ASSERT_TRUE(set_text(s, "10 20", "Value set only in part")) << s.screen();
    EXPECT_EQ(
        box_with(s.screen(), "Value set only in part").text,
        (std::vector<std::string>{"Value set only in part: the kernel took only part of the text.",
                                  "", "Before:", "Typed: 10 20", "Now: 10"}))
        << s.screen();
    EXPECT_EQ(read_file(root / "vm" / "swappiness"), "10 ");
    ASSERT_TRUE(close_box(s, "Value set only in part"));
    s.send_keys({"q"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

// Linux's integer handlers store each number as they parse it and return a
// short count for what is left: on the real /proc/sys, in a network namespace
// of its own (net.core.somaxconn is private to it), "10 20" sets 10 and the
// empty text is refused. The host's value is never touched.
TEST_F(KernelFaultsE2E, PartialAndEmptyWritesOnTheRealKernelInANetworkNamespace) {
    const char *const path = "/proc/sys/net/core/somaxconn";
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to write " << path;
    if (std::system("unshare --net /bin/sh -c 'echo 4096 > /proc/sys/net/core/somaxconn' "
                    "2>/dev/null") != 0)
        GTEST_SKIP() << "no network namespace of its own, or " << path << " cannot be written";
    const std::string host = read_file(path);
    tmux_session s(
        checked({"unshare", "--net", "/bin/sh", "-c",
                 "\"$@\"; rc=$?; echo somaxconn=$(cat " + std::string(path) + "); exit $rc", "sh",
                 E2E_REAL_PROGRAM}),
        terminal(120, 40));
    ASSERT_TRUE(s.wait_for_text("+ kernel", std::chrono::seconds(10)));
    ASSERT_TRUE(e2e::move_down_to(s, "net", 60)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("- net"));
    ASSERT_TRUE(e2e::move_down_to(s, "net.core", 60)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("- .core"));
    ASSERT_TRUE(e2e::move_down_to(s, "net.core.somaxconn", 200)) << s.screen();

    ASSERT_TRUE(set_text(s, "10 20", "Value set only in part")) << s.screen();
    const std::vector<std::string> box = box_with(s.screen(), "Value set only in part").text;
    ASSERT_FALSE(box.empty()) << s.screen();
    EXPECT_EQ(box.back(), "Now: 10") << s.screen();
    ASSERT_TRUE(close_box(s, "Value set only in part"));
    ASSERT_TRUE(set_text(s, "", "Cannot set value: error sysctl() Invalid argument")) << s.screen();
    ASSERT_TRUE(close_box(s, "Cannot set value"));
    s.send_keys({"q"});
    EXPECT_EQ(ending(s), "somaxconn=10\ntty=restored\nrc=0\n");
    EXPECT_EQ(read_file(path), host);
}

// With -V, the row of a value just written shows the value now, on the real
// kernel in a UTS namespace of its own (kernel.domainname is private to it);
// a name longer than the kernel keeps is reported as set in part.
TEST_F(KernelFaultsE2E, AWrittenRowShowsItsNewValueOnTheRealKernel) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to write kernel.domainname";
    if (std::system("unshare --uts true 2>/dev/null") != 0)
        GTEST_SKIP() << "no UTS namespace of its own here";
    const std::string host = read_file("/proc/sys/kernel/domainname");
    tmux_session s(checked({"unshare", "--uts", E2E_REAL_PROGRAM, "-V"}), terminal(120, 40));
    ASSERT_TRUE(s.wait_for_text("+ kernel", std::chrono::seconds(10)));
    ASSERT_TRUE(e2e::move_down_to(s, "kernel", 60)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("- kernel"));
    ASSERT_TRUE(e2e::move_down_to(s, "kernel.domainname", 100)) << s.screen();
    ASSERT_TRUE(set_text(s, "lab.example", " -> lab.example")) << s.screen();
    ASSERT_TRUE(close_box(s, " -> lab.example"));
    EXPECT_NE(e2e::line_with(s.screen(), ".domainname").find("lab.example"), std::string::npos)
        << s.screen();
    // Linux keeps 64 bytes of a longer name and reports the whole write: the
    // value read back tells.
    const std::string typed = std::string(60, 'd') + "0123456789";
    ASSERT_TRUE(set_text(s, typed, "Value set only in part")) << s.screen();
    const std::vector<std::string> box = box_with(s.screen(), "Value set only in part").text;
    ASSERT_FALSE(box.empty()) << s.screen();
    EXPECT_EQ(box.front(), "Value set only in part: the kernel kept only 64 of the 70 bytes.")
        << s.screen();
    ASSERT_TRUE(close_box(s, "Value set only in part"));
    s.send_keys({"q"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
    EXPECT_EQ(read_file("/proc/sys/kernel/domainname"), host);
}

// The program run as nobody on root's files: the flags are nobody's.
TEST_F(KernelFaultsE2E, AnOrdinaryUserSeesItsOwnFlags) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as nobody";
    if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true") != 0)
        GTEST_SKIP() << "setpriv cannot run a command as nobody here";
    const fs::path root = fresh_fixture_sys({{"kernel/a_secret", "s\n", 0600},
                                             {"kernel/b_open", "o\n", 0644},
                                             {"kernel/c_shared", "c\n", 0666}});
    for (const fs::path &dir : {root, root / "kernel"})
        fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    // nobody runs a copy of the program in a directory it can enter: the
    // build tree may be in one it cannot (a clone in root's 0700 home). The
    // fixture tree lies below /tmp already.
    temp_dir reachable("mibscope-nobody", "/tmp");
    fs::permissions(reachable.path(), fs::perms(0755));
    const fs::path program = fs::path(reachable.path()) / "mibscope_on_fixture_sys";
    fs::copy_file(E2E_FIXTURE_PROGRAM, program);
    fs::permissions(program, fs::perms(0755));
    if (std::system(("setpriv --reuid=nobody --regid=nogroup --clear-groups test -x " +
                     program.string() + " -a -r " + root.string() + "/kernel/b_open")
                        .c_str()) != 0)
        GTEST_SKIP() << "nobody cannot reach " << program << " and " << root
                     << " (a /tmp it cannot enter?)";
    tmux_session s(checked({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                            program.string()}),
                   terminal(100, 40));
    ASSERT_TRUE(s.wait_for_text("+ kernel"));
    s.send_keys({"Enter"});
    const struct {
        const char *row;
        const char *flags;
        const char *value;
    } cases[] = {{"kernel.a_secret", "Flags:", "No RD flag"},
                 {"kernel.b_open", "Flags:RD", "o"},
                 {"kernel.c_shared", "Flags:RD, WR", "c"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        s.send_keys({"Down"});
        ASSERT_TRUE(wait_bottom(s, c.row));
        s.send_keys({"p"});
        ASSERT_TRUE(s.wait_for_text("OID:"));
        const std::vector<std::string> box = box_with(s.screen(), "OID:").text;
        ASSERT_GE(box.size(), 7u) << s.screen();
        EXPECT_EQ(box[6], c.flags) << s.screen();
        EXPECT_EQ(box.back(), c.value) << s.screen();
        ASSERT_TRUE(close_box(s, "OID:"));
    }
    // Not writable for nobody: refused before any form.
    s.send_keys({"Up", "s"});
    ASSERT_TRUE(s.wait_for_text("This parametes has not WR flag")) << s.screen();
    ASSERT_TRUE(close_box(s, "This parametes"));
    s.send_keys({"q"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

} // namespace
