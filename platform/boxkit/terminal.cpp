// Taking over the terminal and giving it back on ncursesw: boxkit_init and
// boxkit_end, the look of each role, and the signal handlers: every signal
// that ends the process gives the terminal back first, Ctrl-Z gives it back
// and stops, and the continued process takes it again.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/boxkit.h"
#include "platform/boxkit/curses_look.h"
#include "platform/boxkit/draw.h"
#include "platform/boxkit/error.h"
#include "platform/boxkit/screen.h"
#include "platform/boxkit/terminal_input.h"

// Last: it defines macros named like common words (lines, columns).
#include <term.h>

namespace boxkit {

namespace {

SCREEN *the_screen = nullptr;
// Written from a signal handler too, hence the plain flags.
volatile sig_atomic_t screen_up = 0;
// The terminal is in the dialogs' modes (not given back for a stop).
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t terminal_resumed = 0;
bool locale_utf8 = false;

// The terminal's modes as the shell left them, and as the dialogs use them.
termios shell_modes{};
termios dialog_modes{};

// The bytes that give the terminal back (mouse and paste mode off, keypad
// mode off, normal attributes, the cursor shown, the normal screen) and the
// bytes that take it again; computed when it is taken over, so that a
// signal handler only has to write them.
struct terminal_bytes {
    char bytes[1024];
    size_t size;
};
terminal_bytes leave_bytes{};
terminal_bytes enter_bytes{};
// The keypad, mouse and paste modes alone, for the start and the end of the
// dialogs (ncurses sends the rest).
terminal_bytes modes_on{};
terminal_bytes modes_off{};

// The pipe that wakes read_key from a signal handler: [0] read, [1] write.
int wake_pipe[2] = {-1, -1};

// Signals that end the process: the terminal is given back first. The
// faults among them (SIGSEGV, SIGBUS, SIGFPE, SIGILL) too, and every
// real-time signal (SIGRTMIN to SIGRTMAX, not constants), whose default
// action also ends the process.
constexpr int ending_signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,   SIGUSR2,
                                  SIGPIPE, SIGALRM, SIGXFSZ,   SIGXCPU, SIGVTALRM, SIGPROF,
                                  SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT,   SIGSYS,
                                  SIGTRAP, SIGIO,   SIGSTKFLT, SIGPWR};

bool ends_process(int sig) {
    return std::find(std::begin(ending_signals), std::end(ending_signals), sig) !=
               std::end(ending_signals) ||
           (sig >= SIGRTMIN && sig <= SIGRTMAX);
}

// All the signals handled: the ending ones, a stop, the continuation and a
// resize.
bool handled(int sig) {
    return ends_process(sig) || sig == SIGTSTP || sig == SIGCONT || sig == SIGWINCH;
}

// The action of each handled signal before the terminal was taken over, by
// signal number.
struct sigaction previous_actions[NSIG];

// A stack for the handlers, so that a fault from a stack overflow still
// gives the terminal back.
alignas(16) char handler_stack[64 * 1024];

void write_all(const terminal_bytes &out) {
    size_t done = 0;
    while (done < out.size) {
        const ssize_t n = write(STDOUT_FILENO, out.bytes + done, out.size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void write_bytes(std::string_view out) {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void wake_reader() {
    if (wake_pipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
    }
}

// Async-signal-safe: write(2) and tcsetattr only.
void give_back_terminal() {
    if (!screen_up || !terminal_taken)
        return;
    terminal_taken = 0;
    write_all(leave_bytes);
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &shell_modes);
}

// Takes the terminal again after a stop, when the process is in the
// foreground (a job continued in the background leaves it to the shell),
// and has read_key draw the dialog anew.
void take_back_terminal() {
    if (!screen_up || terminal_taken || tcgetpgrp(STDOUT_FILENO) != getpgrp())
        return;
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &dialog_modes);
    write_all(enter_bytes);
    terminal_taken = 1;
    terminal_resumed = 1;
    wake_reader();
}

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// A signal that ends the process: give the terminal back, then let the
// signal do what it would have done without us. A fault raised by the
// processor comes again when the handler returns, now to the handler from
// before (the default: a core dump; or a sanitizer's report); any other is
// raised anew.
extern "C" void on_ending_signal(int sig, siginfo_t *info, void *) {
    const int saved_errno = errno;
    give_back_terminal();
    sigaction(sig, &previous_actions[sig], nullptr);
    const bool fault = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) &&
                       info != nullptr && info->si_code > 0;
    if (!fault) {
        unblock(sig);
        raise(sig);
    }
    errno = saved_errno;
}

void install(int sig, void (*handler)(int, siginfo_t *, void *), int flags);

// Ctrl-Z: give the terminal back and stop; once continued, take it again.
extern "C" void on_stop_signal(int sig, siginfo_t *, void *) {
    const int saved_errno = errno;
    give_back_terminal();
    signal(sig, SIG_DFL);
    unblock(sig);
    raise(sig); // stops here until SIGCONT
    install(sig, on_stop_signal, SA_RESTART);
    take_back_terminal(); // in case no SIGCONT handler ran (an orphaned group does not stop)
    errno = saved_errno;
}

extern "C" void on_continue_signal(int, siginfo_t *, void *) {
    const int saved_errno = errno;
    take_back_terminal();
    errno = saved_errno;
}

extern "C" void on_window_change(int, siginfo_t *, void *) {
    const int saved_errno = errno;
    window_resized = 1;
    wake_reader();
    errno = saved_errno;
}

void install(int sig, void (*handler)(int, siginfo_t *, void *), int flags) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// The handlers in place before the terminal was taken over (ncurses installs
// some of its own while it starts), put back by boxkit_end.
void save_signal_handlers() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (handled(sig))
            sigaction(sig, nullptr, &previous_actions[sig]);
}

// A signal that the process ignores (as under nohup) stays ignored.
void install_signal_handlers() {
    stack_t stack{};
    stack.ss_sp = handler_stack;
    stack.ss_size = sizeof handler_stack;
    sigaltstack(&stack, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!handled(sig))
            continue;
        if (previous_actions[sig].sa_handler == SIG_IGN && sig != SIGCONT && sig != SIGWINCH)
            continue;
        if (sig == SIGTSTP)
            install(sig, on_stop_signal, SA_RESTART);
        else if (sig == SIGCONT)
            install(sig, on_continue_signal, SA_RESTART);
        else if (sig == SIGWINCH)
            install(sig, on_window_change, SA_RESTART);
        else
            install(sig, on_ending_signal, SA_RESTART | SA_ONSTACK);
    }
}

void restore_signal_handlers() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (handled(sig))
            sigaction(sig, &previous_actions[sig], nullptr);
}

// A string capability of the terminal description, or "".
std::string capability(const char *name) {
    const char *value = tigetstr(const_cast<char *>(name));
    return value == nullptr || value == reinterpret_cast<const char *>(-1) ? "" : value;
}

void set_bytes(terminal_bytes &out, const std::string &bytes) {
    out.size = std::min(bytes.size(), sizeof out.bytes);
    std::memcpy(out.bytes, bytes.data(), out.size);
}

// The mouse reports the terminal sends, as its description says.
mouse_protocol mouse_of_terminal() {
    const std::string kmous = capability("kmous");
    if (kmous.empty())
        return mouse_protocol::none;
    return kmous.starts_with("\x1b[<") ? mouse_protocol::sgr : mouse_protocol::x10;
}

// What the terminal description says each key sends. (term.h names a
// capability back_tab.)
#pragma push_macro("back_tab")
#undef back_tab
std::vector<std::pair<std::string, function_key>> keys_of_terminal() {
    constexpr std::pair<const char *, function_key> names[] = {
        {"kcuu1", function_key::up},
        {"kcud1", function_key::down},
        {"kcub1", function_key::left},
        {"kcuf1", function_key::right},
        {"khome", function_key::home},
        {"kend", function_key::end},
        {"kpp", function_key::page_up},
        {"knp", function_key::page_down},
        {"kdch1", function_key::delete_char},
        {"kcbt", function_key::back_tab},
        {"kf1", function_key::f1},
        {"kf2", function_key::f2},
        {"kf3", function_key::f3},
        {"kf4", function_key::f4},
        {"kf5", function_key::f5},
        {"kf6", function_key::f6},
        {"kf7", function_key::f7},
        {"kf8", function_key::f8},
        {"kf9", function_key::f9},
        {"kf10", function_key::f10},
        {"kent", function_key::enter},
    };
    std::vector<std::pair<std::string, function_key>> keys;
    for (const auto &[name, key] : names) {
        const std::string bytes = capability(name);
        if (bytes.size() >= 2 && bytes[0] == '\x1b')
            keys.emplace_back(bytes, key);
    }
    return keys;
}
#pragma pop_macro("back_tab")

// Sets the bytes that give the terminal back and take it again, and the
// decoder's setup; the mouse and bracketed paste modes are the xterm ones.
decoder_setup prepare_terminal_bytes() {
    decoder_setup setup{locale_utf8, mouse_of_terminal(), keys_of_terminal()};
    std::string mouse_on, mouse_off;
    if (setup.mouse == mouse_protocol::x10) {
        mouse_on = "\x1b[?1000h";
        mouse_off = "\x1b[?1000l";
    } else if (setup.mouse == mouse_protocol::sgr) {
        mouse_on = "\x1b[?1000h\x1b[?1006h";
        mouse_off = "\x1b[?1006l\x1b[?1000l";
    }
    constexpr const char *paste_on = "\x1b[?2004h";
    constexpr const char *paste_off = "\x1b[?2004l";
    // A signal may come while ncurses is halfway through writing a
    // sequence: CAN ends it, so that the bytes after it are read from the start.
    constexpr const char *cancel = "\x18";
    set_bytes(leave_bytes, cancel + mouse_off + paste_off + capability("rmkx") +
                               capability("sgr0") + capability("cnorm") + capability("rmcup"));
    set_bytes(enter_bytes,
              capability("smcup") + capability("smkx") + mouse_on + paste_on + capability("civis"));
    set_bytes(modes_on, capability("smkx") + mouse_on + paste_on);
    set_bytes(modes_off, mouse_off + paste_off + capability("rmkx"));
    return setup;
}

// The look of each role on a terminal with colours, one row per role in the
// order of the roles; each row gets a colour pair of its own.
struct colour_look {
    role r;
    short fg, bg;
    attr_t attrs;
};
constexpr colour_look colour_looks[] = {
    {role::backdrop, COLOR_WHITE, COLOR_BLUE, A_NORMAL},
    {role::box, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::border, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::title, COLOR_BLUE, COLOR_WHITE, A_BOLD},
    {role::button, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::button_active, COLOR_WHITE, COLOR_BLUE, A_BOLD},
    {role::button_key, COLOR_RED, COLOR_WHITE, A_BOLD},
    {role::button_key_active, COLOR_YELLOW, COLOR_BLUE, A_BOLD},
    {role::item, COLOR_BLACK, COLOR_WHITE, A_NORMAL},
    {role::item_active, COLOR_WHITE, COLOR_BLUE, A_BOLD},
    {role::field, COLOR_WHITE, COLOR_BLUE, A_NORMAL},
    {role::indicator, COLOR_BLUE, COLOR_WHITE, A_NORMAL},
    {role::bottom_text, COLOR_WHITE, COLOR_BLUE, A_BOLD},
    {role::field_selected, COLOR_BLUE, COLOR_CYAN, A_NORMAL},
    {role::note, COLOR_RED, COLOR_WHITE, A_BOLD},
};
constexpr bool in_role_order() {
    for (size_t i = 0; i < std::size(colour_looks); ++i)
        if (static_cast<size_t>(colour_looks[i].r) != i)
            return false;
    return true;
}
static_assert(in_role_order(), "colour_looks has one row per role, in the order of the roles");
static_assert(static_cast<size_t>(role::note) + 1 == std::size(colour_looks),
              "every role has a colour look");

std::array<look, std::size(colour_looks)> looks;

// A text from the environment made safe for an error message.
std::string printable(const char *text) {
    std::string out;
    for (const char *p = text; *p && out.size() < 64; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        out += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    }
    return out;
}

void set_look(role r, attr_t attrs, short pair) {
    looks[static_cast<size_t>(r)] = {attrs, pair};
}

void choose_looks() {
    // Pair 0 is the terminal's own colours; the table's pairs start at 1.
    if (has_colors() && start_color() == OK &&
        static_cast<size_t>(COLOR_PAIRS) > std::size(colour_looks)) {
        short pair = 1;
        for (const colour_look &row : colour_looks) {
            init_pair(pair, row.fg, row.bg);
            set_look(row.r, row.attrs, pair);
            ++pair;
        }
        return;
    }
    // Monochrome: reverse video marks what has the focus.
    for (auto &l : looks)
        l = {A_NORMAL, 0};
    set_look(role::title, A_BOLD, 0);
    set_look(role::button_active, A_REVERSE, 0);
    set_look(role::button_key, A_UNDERLINE, 0);
    set_look(role::button_key_active, A_REVERSE | A_UNDERLINE, 0);
    set_look(role::item_active, A_REVERSE, 0);
    set_look(role::field, A_UNDERLINE, 0);
    set_look(role::bottom_text, A_BOLD, 0);
    set_look(role::field_selected, A_REVERSE, 0);
    set_look(role::note, A_BOLD, 0);
}

bool has_cursor_addressing() {
    char *cup = tigetstr(const_cast<char *>("cup"));
    return cup != nullptr && cup != reinterpret_cast<char *>(-1);
}

} // namespace

bool screen_active() {
    return screen_up != 0;
}

bool take_window_resized() {
    const bool resized = window_resized != 0;
    window_resized = 0;
    return resized;
}

bool take_terminal_resumed() {
    const bool resumed = terminal_resumed != 0;
    terminal_resumed = 0;
    return resumed;
}

bool utf8_locale() {
    return locale_utf8;
}

look look_of(role r) {
    return looks[static_cast<size_t>(r)];
}

void send_control(std::string_view sequence) {
    if (!screen_up || !terminal_taken)
        return;
    // What ncurses holds goes first, so the sequence never splits one of its own.
    fflush(stdout);
    write_bytes(sequence);
}

} // namespace boxkit

using namespace boxkit;

int boxkit_init(void) {
    if (screen_up)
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
    tcgetattr(STDOUT_FILENO, &shell_modes);
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        set_error("cannot create a pipe: %s", std::strerror(errno));
        return BOXKIT_ERROR;
    }
    save_signal_handlers();
    the_screen = newterm(term, stdout, stdin);
    if (!the_screen) {
        close(wake_pipe[0]);
        close(wake_pipe[1]);
        wake_pipe[0] = wake_pipe[1] = -1;
        set_error("cannot start terminal type \"%s\"", printable(term).c_str());
        return BOXKIT_ERROR;
    }
    set_term(the_screen);
    cbreak();
    noecho();
    nonl();
    meta(stdscr, TRUE);
    curs_set(0);
    start_input(prepare_terminal_bytes(), wake_pipe[0]);
    choose_looks();
    tcgetattr(STDOUT_FILENO, &dialog_modes);
    screen_up = 1;
    terminal_taken = 1;
    install_signal_handlers();
    fill_backdrop();
    show();
    // After ncurses has sent its own start (show() flushed it).
    write_all(modes_on);
    return BOXKIT_OK;
}

int boxkit_end(void) {
    if (!the_screen)
        return BOXKIT_OK;
    if (screen_up) {
        if (terminal_taken) {
            write_all(modes_off); // ncurses has nothing unsent: show() flushed it
            curs_set(1);
        }
        terminal_taken = 0;
        screen_up = 0;
        endwin();
    }
    restore_signal_handlers();
    stop_input();
    delscreen(the_screen);
    the_screen = nullptr;
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
    return BOXKIT_OK;
}
