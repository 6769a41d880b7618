// Taking over the terminal and giving it back on ncursesw: boxkit_init and
// boxkit_end. The signal handlers (terminal_signals.cpp), the description's
// keys and mode bytes (terminal_keys.cpp) and the colours (curses_look.cpp)
// each live in a file of their own; this file starts and ends them in order.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

#include "platform/boxkit.h"
#include "platform/boxkit/curses_look.h"
#include "platform/boxkit/draw.h"
#include "platform/boxkit/error.h"
#include "platform/boxkit/screen.h"
#include "platform/boxkit/terminal_input.h"
#include "platform/boxkit/terminal_keys.h"
#include "platform/boxkit/terminal_signals.h"

// Last: it defines macros named like common words (lines, columns).
#include <term.h>

namespace boxkit {

namespace {

SCREEN *the_screen = nullptr;
bool locale_utf8 = false;

// The keypad, mouse and paste modes alone, for the start and the end of the
// dialogs (ncurses sends the rest).
terminal_bytes modes_on{};
terminal_bytes modes_off{};

// The pipe that wakes read_key from a signal handler: [0] read, [1] write.
int wake_pipe[2] = {-1, -1};

// A text from the environment made safe for an error message.
std::string printable(const char *text) {
    std::string out;
    for (const char *p = text; *p && out.size() < 64; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        out += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    }
    return out;
}

bool has_cursor_addressing() {
    char *cup = tigetstr(const_cast<char *>("cup"));
    return cup != nullptr && cup != reinterpret_cast<char *>(-1);
}

void close_wake_pipe() {
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
}

} // namespace

bool utf8_locale() {
    return locale_utf8;
}

void send_control(std::string_view sequence) {
    if (!screen_active() || !terminal_taken())
        return;
    // What ncurses holds goes first, so the sequence never splits one of its own.
    fflush(stdout);
    write_bytes(sequence);
}

} // namespace boxkit

using namespace boxkit;

int boxkit_init(void) {
    if (screen_active())
        return BOXKIT_OK;
    if (!isatty(STDIN_FILENO)) {
        set_error("standard input is not a terminal");
        return BOXKIT_ERROR;
    }
    if (!isatty(STDOUT_FILENO)) {
        set_error("standard output is not a terminal");
        return BOXKIT_ERROR;
    }
    const char *term = std::getenv("TERM");
    if (!term || !*term) {
        set_error("the TERM environment variable is not set");
        return BOXKIT_ERROR;
    }
    // Probe the terminal description first: setupterm reports a failure
    // through `status` instead of printing and exiting.
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        if (status == 0)
            set_error("unknown terminal type \"%s\"", printable(term).c_str());
        else
            set_error("no terminal description database found for \"%s\"", printable(term).c_str());
        return BOXKIT_ERROR;
    }
    const bool addressable = has_cursor_addressing();
    del_curterm(cur_term);
    if (!addressable) {
        set_error("terminal type \"%s\" cannot position the cursor", printable(term).c_str());
        return BOXKIT_ERROR;
    }
    const char *codeset = nl_langinfo(CODESET);
    locale_utf8 =
        codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);

    // ESC is told from a key's sequence by the input decoder; ncurses reads
    // no key, but its own wait is kept short all the same.
    set_escdelay(25);
    terminal_handover handover{};
    tcgetattr(STDOUT_FILENO, &handover.shell_modes);
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        set_error("cannot create a pipe: %s", std::strerror(errno));
        return BOXKIT_ERROR;
    }
    handover.wake_fd = wake_pipe[1];
    save_signal_handlers();
    the_screen = newterm(term, stdout, stdin);
    if (!the_screen) {
        close_wake_pipe();
        set_error("cannot start terminal type \"%s\"", printable(term).c_str());
        return BOXKIT_ERROR;
    }
    set_term(the_screen);
    cbreak();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    curs_set(0);
    const decoder_setup input = input_of_terminal(locale_utf8);
    const terminal_modes modes = modes_of_terminal(input.mouse);
    set_bytes(handover.leave, modes.leave);
    set_bytes(handover.enter, modes.enter);
    set_bytes(modes_on, modes.on);
    set_bytes(modes_off, modes.off);
    start_input(input, wake_pipe[0]);
    choose_looks();
    tcgetattr(STDOUT_FILENO, &handover.dialog_modes);
    install_signal_handlers(handover);
    fill_backdrop();
    show();
    // After ncurses has sent its own start (show() flushed it).
    write_all(modes_on);
    return BOXKIT_OK;
}

int boxkit_end(void) {
    if (!the_screen)
        return BOXKIT_OK;
    if (screen_active()) {
        if (terminal_taken()) {
            write_all(modes_off); // ncurses has nothing unsent: show() flushed it
            curs_set(1);
        }
        hand_terminal_back();
        endwin();
    }
    restore_signal_handlers();
    stop_input();
    delscreen(the_screen);
    the_screen = nullptr;
    close_wake_pipe();
    return BOXKIT_OK;
}
