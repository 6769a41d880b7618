/*
 * Runs the whole program in the test's own process on the in-memory screen: prepare_screen resets
 * screen and options, and run calls the program's main with "mibscope" put in front of the
 * arguments.
 */
#include "tests/support/program_screen.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "app/options.h"
#include "app/startup.h"
#include "tests/support/command_line.h"
#include "tests/support/memory_screen.h"

namespace program_screen {
namespace {

std::vector<std::string> with_program_name(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"mibscope"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

} // namespace

void prepare_screen(int lines, int cols) {
    memory_screen::reset(lines, cols, true);
    mibscope::set_options(mibscope::default_options());
}

int run(const std::vector<std::string> &args) {
    // Static, so that the argument texts outlive the call, since options point into them; the next
    // run's assignment frees the previous ones.
    static std::unique_ptr<test_support::command_line> command;
    command = std::make_unique<test_support::command_line>(with_program_name(args));
    const int status = mibscope::mibscope_main(command->argc(), command->argv());
    // The program sets the locale from the environment; the screen's
    // character widths come from a UTF-8 one.
    std::setlocale(LC_ALL, "C.UTF-8");
    return status;
}

void run_to_exit(const std::vector<std::string> &args) {
    // Buffered output is flushed before standard output is pointed at standard error.
    std::fflush(nullptr);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::exit(run(args));
}

} // namespace program_screen
