// The faults a terminal program meets, each on the real program in tmux:
// terminal types and locales, redirected output, signals, and values that
// hold control bytes. Every session ends by checking that the terminal's
// modes were given back. Resizes, extreme terminal sizes, indents and labels,
// and values that grow, vanish or are 1 MiB long run in one process on the
// in-memory screen (tests/app_screen).
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::checked;
using e2e::ending;
using e2e::fresh_fixture_sys;
using e2e::line_with;
using e2e::read_file;
using e2e::terminal;
using e2e::wait_bottom;
using e2e::wait_gone;
using test_support::temp_file;
using tmux_test::tmux_session;

class FaultCasesE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_test::tmux_available())
            GTEST_SKIP() << "tmux is not available";
    }
};

TEST_F(FaultCasesE2E, TerminalTypesAndLocales) {
    // Terminals the program cannot drive: one clear line, status 1.
    struct refused_case {
        std::vector<std::string> env; // run through env(1)
        std::string line;
    };
    const std::vector<refused_case> refused = {
        {{"TERM=dumb"}, "Error libboxkit init: terminal type \"dumb\" cannot position the cursor."},
        {{"-u", "TERM"}, "Error libboxkit init: the TERM environment variable is not set."},
        {{"TERM="}, "Error libboxkit init: the TERM environment variable is not set."},
        {{"TERM=no-such-terminal"},
         "Error libboxkit init: unknown terminal type \"no-such-terminal\"."},
    };
    // The sessions of each table run side by side, each on its own tmux server.
    std::vector<std::unique_ptr<tmux_session>> sessions;
    for (const refused_case &c : refused) {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        const std::vector<std::string> program = e2e::fake_program({}, {});
        argv.insert(argv.end(), program.begin(), program.end());
        sessions.push_back(std::make_unique<tmux_session>(checked(argv), terminal()));
    }
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(ending(*sessions[i]), refused[i].line + "\ntty=restored\nrc=1\n")
            << refused[i].env.front();

    // Terminals and locales it drives: monochrome, the C locale, colours.
    struct working_case {
        std::vector<std::string> env;
        bool mono;
    };
    const std::vector<working_case> working = {
        {{"TERM=xterm-mono", "LANG=C.UTF-8"}, true},
        {{"TERM=screen", "LANG=C", "LC_ALL=C"}, false},
        {{"TERM=xterm-256color", "LANG=C.UTF-8"}, false},
    };
    sessions.clear();
    for (const working_case &c : working)
        sessions.push_back(std::make_unique<tmux_session>(
            checked(e2e::fake_program({}, {"-V"})), tmux_test::session_options{100, 30, c.env}));
    for (size_t i = 0; i < working.size(); ++i) {
        const working_case &c = working[i];
        tmux_session &s = *sessions[i];
        SCOPED_TRACE(c.env.front() + " " + c.env.back());
        ASSERT_TRUE(s.wait_for_text("+ hw")) << s.screen();
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text(".ostype")) << s.screen();
        EXPECT_NE(line_with(s.screen(), ".ostype").find("FakeBSD"), std::string::npos)
            << s.screen();
        // Without colours the focused row stands out in reverse video.
        if (c.mono) {
            EXPECT_NE(line_with(s.screen(true), "- kern").find("\x1b[7m"), std::string::npos)
                << s.screen(true);
        }
        s.send_keys({"Escape"});
        EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
    }
}

TEST_F(FaultCasesE2E, RedirectedOutputGetsOneLineAndNoEscapeCodes) {
    const std::string line = "Error libboxkit init: standard output is not a terminal.\n";
    struct redirect_case {
        const char *shell; // $0 program, $1 fixture MIB, $2 file
        std::string file;
        std::string shown;
    };
    const std::vector<redirect_case> cases = {
        {"\"$0\" --mib \"$1\" > \"$2\"", line, "tty=restored\nrc=1\n"},
        {"{ \"$0\" --mib \"$1\"; echo \"rc=$?\"; } | cat > \"$2\"", line + "rc=1\n",
         "tty=restored\nrc=0\n"},
        {"\"$0\" --mib \"$1\" < /dev/null", "",
         "Error libboxkit init: standard input is not a terminal.\ntty=restored\nrc=1\n"},
    };
    for (const redirect_case &c : cases) {
        temp_file out;
        tmux_session s(
            checked({"/bin/sh", "-c", c.shell, E2E_FAKE_PROGRAM, E2E_FIXTURE_MIB, out.path()}),
            terminal());
        EXPECT_EQ(ending(s), c.shown) << c.shell;
        EXPECT_EQ(read_file(out.path()), c.file) << c.shell;
    }
}

// e2e::checked in a shell that survives Ctrl-C (the program gets the signal
// with its default action all the same) and prints a line before the program
// starts: once the program has left the alternate screen, only the shell's
// own lines remain.
std::vector<std::string> under_shell(const std::vector<std::string> &argv) {
    std::vector<std::string> command = checked(argv);
    command.at(2) = "trap : INT; echo shell-before; " + command.at(2);
    return command;
}

TEST_F(FaultCasesE2E, SignalsAndCtrlCRestoreTheTerminal) {
    struct signal_case {
        const char *open;  // the key that opens a dialog over the menu, or ""
        const char *shown; // what that dialog shows
        int signal;        // 0: Ctrl-C typed
        const char *said;  // the shell's word for the signal
        int status;
    };
    const std::vector<signal_case> cases = {
        {"", "<Navigate>", SIGTERM, "Terminated\n", 143},
        {"p", "<Close>", SIGHUP, "Hangup\n", 129},
        {"s", "Current value", 0, "", 130},
    };
    for (const signal_case &c : cases) {
        SCOPED_TRACE(c.status);
        tmux_session s(under_shell(e2e::fake_program({}, {})), terminal());
        ASSERT_TRUE(s.wait_for_text("+ hw"));
        s.send_keys({"Enter", "Down", "Down", "Down"});
        ASSERT_TRUE(wait_bottom(s, "kern.hostname"));
        if (*c.open)
            s.send_keys({c.open});
        ASSERT_TRUE(s.wait_for_text(c.shown));
        if (c.signal != 0) {
            const int pid = s.child_pid();
            ASSERT_GT(pid, 0);
            kill(pid, c.signal);
        } else {
            s.send_keys({"C-c"});
        }
        EXPECT_EQ(ending(s), std::string("shell-before\n") + c.said +
                                 "tty=restored\nrc=" + std::to_string(c.status) + "\n");
    }
}

TEST_F(FaultCasesE2E, ControlBytesAreDrawnVisibly) {
    // On the in-memory kernel: a value and a description full of escapes.
    {
        tmux_session s(checked(e2e::fake_program({}, {"-d"})), terminal());
        ASSERT_TRUE(s.wait_for_text("+ hw"));
        s.send_keys({"Down", "Enter"});
        ASSERT_TRUE(s.wait_for_text(".banner"));
        EXPECT_NE(line_with(s.screen(), ".banner").find("Hostile ^[[2Jtext^[]2;title^G"),
                  std::string::npos)
            << s.screen();
        s.send_keys({"End", "Up", "p"});
        ASSERT_TRUE(s.wait_for_text("<Close>"));
        EXPECT_NE(s.screen().find("^[]0;pwned^G^[[31mred^[[0mM-^[2J        T^Aend"),
                  std::string::npos)
            << s.screen();
        // Nothing from the value changed the colours: "red" looks like its box.
        const std::string cells = line_with(s.screen(true), "pwned");
        EXPECT_EQ(cells.find("\x1b[31m"), std::string::npos) << cells;
        s.send_keys({"Enter"});
        ASSERT_TRUE(wait_gone(s, "<Close>"));
        s.send_keys({"s"});
        ASSERT_TRUE(s.wait_for_text("Current value: ^[]0;pwned^G")) << s.screen();
        s.send_keys({"Escape"});
        ASSERT_TRUE(wait_gone(s, "Current value"));
        s.send_keys({"q"});
        EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
    }
    // On a fixture /proc/sys: a parameter whose very name holds an escape.
    fresh_fixture_sys({{"kernel/n\x1b[1mame", "\x1b[5mblink\n"}});
    tmux_session s(checked({E2E_FIXTURE_PROGRAM, "-V"}), terminal());
    ASSERT_TRUE(s.wait_for_text("+ kernel"));
    s.send_keys({"Enter", "Down"});
    ASSERT_TRUE(wait_bottom(s, "kernel.n^[[1mame"));
    EXPECT_NE(line_with(s.screen(), ".n^[[1mame").find("^[[5mblink"), std::string::npos)
        << s.screen();
    s.send_keys({"p"});
    ASSERT_TRUE(s.wait_for_text("<Close>"));
    EXPECT_EQ(e2e::box_with(s.screen(), "OID").title, ".n^[[1mame") << s.screen();
    s.send_keys({"Escape"});
    ASSERT_TRUE(wait_gone(s, "<Close>"));
    s.send_keys({"q"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

} // namespace
