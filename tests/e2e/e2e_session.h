// Helpers for the end-to-end tests: a program started in tmux through a shell
// that reports, once the program has ended, whether the terminal's modes were
// given back and the exit status; waits on the screen, whose readers are
// screen_text.h's.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/screen_text.h"
#include "tests/support/temp_files.h"
#include "tests/support/tmux_session.h"

namespace e2e {

// The shell line that runs "$@" and then prints tty=restored (or tty=changed)
// and rc=<status>, and exits with that status.
inline std::vector<std::string> checked(const std::vector<std::string> &argv) {
    std::vector<std::string> command = {
        "/bin/sh", "-c",
        "before=$(stty -g); \"$@\"; rc=$?; "
        "if [ \"$(stty -g)\" = \"$before\" ]; then echo tty=restored; else echo tty=changed; fi; "
        "echo rc=$rc; exit $rc",
        "sh"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// The command line of the program on the in-memory kernel with the fixture
// MIB: its own leading switches (`own`), then "--" and the program's options.
inline std::vector<std::string> fake_program(const std::vector<std::string> &own,
                                             const std::vector<std::string> &options) {
    std::vector<std::string> argv = {E2E_FAKE_PROGRAM, "--mib", E2E_FIXTURE_MIB};
    argv.insert(argv.end(), own.begin(), own.end());
    argv.push_back("--");
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

using screen_text::bottom_of;
using screen_text::box_view;
using screen_text::box_with;
using screen_text::cells;
using screen_text::column_of;
using screen_text::line_with;
using screen_text::lines;
using test_support::read_file;

using test_support::fixture_file;

// The root of the program built on the /proc/sys layer (E2E_FIXTURE_PROGRAM),
// built afresh with `files`: the program reads it at start-up.
inline std::filesystem::path fresh_fixture_sys(const std::vector<fixture_file> &files) {
    test_support::fresh_tree(E2E_FIXTURE_SYS, files);
    return E2E_FIXTURE_SYS;
}

// Why a program cannot be run under valgrind here, or the empty text when it can.
inline std::string valgrind_unavailable() {
#if defined(__SANITIZE_ADDRESS__)
    return "the program is built with the address sanitizer, which valgrind cannot run";
#else
    if (std::system("valgrind --version >/dev/null 2>&1") != 0)
        return "valgrind is not available";
    return "";
#endif
}

// `argv` under valgrind's leak check, its report written to `log`; valgrind
// exits with status 99 when it found an error.
inline std::vector<std::string> under_valgrind(const std::string &log,
                                               const std::vector<std::string> &argv) {
    std::vector<std::string> command = {"valgrind",
                                        "--leak-check=full",
                                        "--errors-for-leak-kinds=definite,indirect",
                                        "--show-leak-kinds=definite,indirect",
                                        "--error-exitcode=99",
                                        "--log-file=" + log};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

inline tmux_test::session_options terminal(int width = 100, int height = 30) {
    return tmux_test::session_options{width, height, {"LANG=C.UTF-8"}};
}

// Waits until the screen no longer holds `text`. Each pass of the main loop
// clears the screen before the menu comes back, so a caller waits for what the
// new screen shows before it relies on what has gone.
inline bool wait_gone(tmux_test::tmux_session &s, const std::string &text) {
    return s.wait_until(
        [&](const std::string &screen) { return screen.find(text) == std::string::npos; });
}

// Waits until the bottom line is `text`.
inline bool wait_bottom(tmux_test::tmux_session &s, const std::string &text) {
    return s.wait_until([&](const std::string &screen) { return bottom_of(screen) == text; });
}

// Presses Down until the focused row's bottom text is `name`; false when the
// focus stops moving first or after `limit` presses.
inline bool move_down_to(tmux_test::tmux_session &s, const std::string &name, int limit = 100) {
    std::string bottom = bottom_of(s.screen());
    for (int i = 0; i < limit && bottom != name; ++i) {
        const std::string before = bottom;
        s.send_keys({"Down"});
        if (!s.wait_until(
                [&](const std::string &screen) {
                    bottom = bottom_of(screen);
                    return bottom != before;
                },
                std::chrono::milliseconds(500)))
            return false;
    }
    return bottom == name;
}

// Waits for the program to end and returns what the shell reported after it.
inline std::string ending(tmux_test::tmux_session &s) {
    if (!s.wait_for_exit(std::chrono::seconds(10)))
        return "(still running)";
    return s.output();
}

} // namespace e2e
