// The entry point up to the main window: command line, start-up checks, snapshot.
#pragma once

namespace mibscope {

// Runs the whole program; returns its exit status (0 or 1). Fatal errors after
// the dialog library has started end the process through die().
int mibscope_main(int argc, char **argv);

// Writes the usage lines to standard output; the long form adds the option list.
void print_usage(bool long_form);

} // namespace mibscope
