// The signal handlers of a taken-over terminal: every signal that ends the
// process gives the terminal back first, Ctrl-Z gives it back and stops, the
// continued process takes it again, and a resize is noted for read_key. What
// a handler does is async-signal-safe: write(2) and tcsetattr only, on what
// boxkit_init prepared before installing the handlers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <termios.h>

namespace boxkit {

// Bytes written to the terminal, in storage of their own so that a handler
// only has to write them.
struct terminal_bytes {
    char bytes[1024];
    size_t size;
};

// Copies `bytes` into `out`, cut to its room.
void set_bytes(terminal_bytes &out, const std::string &bytes);

// Writes all of `out` to standard output, again after an interruption;
// async-signal-safe.
void write_bytes(std::string_view out);
void write_all(const terminal_bytes &out);

// What the handlers need to give the terminal back and take it again.
struct terminal_handover {
    termios shell_modes;  // the terminal's modes as the shell left them
    termios dialog_modes; // and as the dialogs use them
    terminal_bytes leave; // give the terminal back: modes off, the normal screen
    terminal_bytes enter; // take it again
    int wake_fd;          // the write end of read_key's wake pipe
};

// Saves the handlers in place before the terminal is taken over (ncurses
// installs some of its own while it starts); restore_signal_handlers puts
// them back.
void save_signal_handlers();

// Keeps `handover`, marks the terminal taken and installs the handlers. A
// signal that the process ignores (as under nohup) stays ignored.
void install_signal_handlers(const terminal_handover &handover);

// Whether the terminal is in the dialogs' modes (not given back for a stop).
bool terminal_taken();

// From now on the handlers leave the terminal alone: it is being ended.
void hand_terminal_back();

void restore_signal_handlers();

} // namespace boxkit
