// Input on the terminal: the bytes of standard input, read as they come and
// turned into key events by the input decoder. ncurses draws the screen but
// reads nothing: the decoder alone tells a lone ESC from the start of a
// sequence, consumes unknown sequences whole and keeps a paste apart from
// keys. Resizes and a resumed stop arrive from the signal handlers
// (terminal_signals.cpp) through a pipe that wakes the wait.
#include <cerrno>
#include <memory>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/boxkit/curses_look.h"
#include "platform/boxkit/error.h"
#include "platform/boxkit/screen.h"
#include "platform/boxkit/terminal_input.h"

namespace boxkit {

namespace {

std::unique_ptr<input_decoder> decoder;
int wake = -1;
bool input_gone = false; // end of input: every read fails from now on

// Takes the terminal's size anew after a resize or a stop.
void update_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
}

void drain_wake_pipe() {
    char sink[64];
    while (read(wake, sink, sizeof sink) > 0) {
    }
}

} // namespace

void start_input(decoder_setup setup, int wake_fd) {
    decoder = std::make_unique<input_decoder>(std::move(setup));
    wake = wake_fd;
    input_gone = false;
}

void stop_input() {
    decoder.reset();
    wake = -1;
}

key_event read_key() {
    if (!decoder) {
        set_error("cannot read from the terminal");
        return {key_event::error};
    }
    for (;;) {
        if (take_terminal_resumed()) {
            // The screen was the shell's meanwhile: everything is drawn
            // anew, at the size the terminal has now, with the cursor hidden
            // as the handler left it until a field shows it again.
            update_size();
            clearok(curscr, TRUE);
            curs_set(1);
            curs_set(0);
            return function_key_event(function_key::resize);
        }
        if (take_window_resized()) {
            update_size();
            return function_key_event(function_key::resize);
        }
        key_event event;
        if (decoder->next(event))
            return event;
        if (input_gone) {
            set_error("cannot read from the terminal");
            return {key_event::error};
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(fds, wake >= 0 ? 2 : 1, decoder->wait_ms());
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            input_gone = true;
            continue;
        }
        if (ready == 0) {
            decoder->time_out();
            continue;
        }
        if (wake >= 0 && (fds[1].revents & POLLIN))
            drain_wake_pipe();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            char bytes[4096];
            const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n > 0) {
                decoder->feed({bytes, static_cast<size_t>(n)});
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // The terminal has gone: what was read is still delivered.
                decoder->end_input();
                input_gone = true;
            }
        }
    }
}

} // namespace boxkit
