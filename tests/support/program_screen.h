// The whole program in the test's own process, on the in-memory screen and
// the in-memory kernel: start-up, the main window and every dialog it opens,
// with keys scripted through memory_screen and the screen looked at between
// them (memory_screen::then). Link program_screen with mibscope_core (it
// brings boxkit_memory and fake_kernel along).
//
//   program_screen::prepare(my_mib);
//   memory_screen::type("\\vm.dirty\r");
//   memory_screen::then([] { EXPECT_NE(memory_screen::find("vm.dirty_ratio"), ...); });
//   memory_screen::type("\x1b\x1b");
//   EXPECT_EQ(program_screen::run({"-V"}), 0);
//
// When the script runs out the screen reads as a terminal that has gone, and
// the program ends through die() with exit status 1, as it would there: a
// test that means to reach die() runs the program inside EXPECT_EXIT with
// run_to_exit, as a script that ends too early fails the test run.
#pragma once

#include <string>
#include <vector>

namespace program_screen {

// Loads `mib` (a fake_kernel fixture description) into the in-memory kernel
// and prepares the screen as prepare_screen does.
void prepare(const std::string &mib, int lines = 40, int cols = 120);

// Makes the in-memory screen `lines` by `cols` with UTF-8, empty, with an
// empty script, and sets the options to their defaults. Alone, in library
// program_screen_core, for the program linked with another kernel layer than
// the in-memory one (a /proc/sys layer rooted at a fixture tree).
void prepare_screen(int lines = 40, int cols = 120);

// Runs the program with "mibscope" and `args` as its command line and returns
// its exit status. The options keep pointing into the argument texts, as in
// the program, until the next run.
int run(const std::vector<std::string> &args = {});

// For EXPECT_EXIT: runs the program and exits with its status; standard
// output goes to standard error, where EXPECT_EXIT matches it.
[[noreturn]] void run_to_exit(const std::vector<std::string> &args = {});

} // namespace program_screen
