// The program on the in-memory kernel in a real terminal: what only a real
// terminal shows of its sessions, the terminal given back at each ending and
// a session under valgrind. Its flows run in one process in tests/app_screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::checked;
using e2e::ending;
using e2e::terminal;
using e2e::wait_gone;
using tmux_test::tmux_session;

std::vector<std::string> program(const std::vector<std::string> &own,
                                 const std::vector<std::string> &options) {
    return checked(e2e::fake_program(own, options));
}

class FakeKernelE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_test::tmux_available())
            GTEST_SKIP() << "tmux is not available";
    }
};

// The start-up boxes end the program with status 1 and the terminal given
// back (their texts: tests/app_screen/browse_test.cpp). Quit and ESC in the
// main window give it back too: the sessions under valgrind end with Quit,
// KeyboardE2E's with ESC.
TEST_F(FakeKernelE2E, StartupBoxesGiveTheTerminalBack) {
    struct ending_case {
        std::vector<std::string> own;
        const char *shown; // once shown, the key ends the program
        const char *key;
    };
    const ending_case cases[] = {
        {{"--no-module"}, "kldload oidprobe", "Escape"},
        {{"--no-mib"}, "Cannot build mib", "Enter"},
    };
    for (const ending_case &c : cases) {
        SCOPED_TRACE(c.shown);
        tmux_session s(program(c.own, {}), terminal());
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.wait_for_text(c.shown)) << s.screen();
        s.send_keys({c.key});
        EXPECT_EQ(ending(s), "tty=restored\nrc=1\n");
    }
}

TEST_F(FakeKernelE2E, BrowseSessionLeaksNothingUnderValgrind) {
    if (const std::string why = e2e::valgrind_unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const test_support::temp_file log;
    const std::vector<std::string> argv =
        e2e::under_valgrind(log.path(), {E2E_FAKE_PROGRAM, "--mib", E2E_FIXTURE_MIB, "--", "-V"});
    tmux_session s(checked(argv), terminal());
    const auto slow = std::chrono::seconds(30);
    ASSERT_TRUE(s.wait_for_text("+ hw", slow));
    // Expand and collapse with previews, open the properties box, quit.
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("FakeBSD", slow));
    s.send_keys({"Down", "p"});
    ASSERT_TRUE(s.wait_for_text("Close", slow));
    s.send_keys({"Enter"});
    ASSERT_TRUE(wait_gone(s, "Close"));
    s.send_keys({"Up", "Enter"});
    ASSERT_TRUE(s.wait_for_text("+ kern", slow));
    s.send_keys({"End", "Enter"});
    ASSERT_TRUE(s.wait_for_text(".ncpu", slow));
    s.send_keys({"q"});
    ASSERT_TRUE(s.wait_for_exit(slow));
    const std::string report = e2e::read_file(log.path());
    EXPECT_EQ(s.output(), "tty=restored\nrc=0\n") << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

} // namespace
