// Between taking over the terminal (terminal.cpp, terminal_signals.cpp) and
// reading its input (curses_input.cpp): the decoder set up for the terminal,
// and what the signal handlers leave for read_key to do outside the handler.
#pragma once

#include "platform/boxkit/input_decoder.h"

namespace boxkit {

// Starts decoding the terminal's input with `setup`; read_key wakes up
// whenever a byte can be read from `wake_fd` (the signal handlers' pipe).
void start_input(decoder_setup setup, int wake_fd);
void stop_input();

// Set by a signal handler (and cleared by the call): the window changed its
// size; the terminal was taken back after a stop, its screen to be drawn anew.
bool take_window_resized();
bool take_terminal_resumed();

} // namespace boxkit
