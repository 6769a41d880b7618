// The signal handlers of a taken-over terminal (terminal_signals.h).
#include "platform/boxkit/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

#include "platform/boxkit/terminal_input.h"

namespace boxkit {

namespace {

// Written from a signal handler too, hence the plain flags.
volatile sig_atomic_t screen_up = 0;
// The terminal is in the dialogs' modes (not given back for a stop).
volatile sig_atomic_t taken = 0;
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t terminal_resumed = 0;

// Set before the handlers are installed; read by them only.
terminal_handover handover{
    .shell_modes = {}, .dialog_modes = {}, .leave = {}, .enter = {}, .wake_fd = -1};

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

void wake_reader() {
    if (handover.wake_fd >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(handover.wake_fd, &byte, 1);
    }
}

// Async-signal-safe: write(2) and tcsetattr only.
void give_back_terminal() {
    if (!screen_up || !taken)
        return;
    taken = 0;
    write_all(handover.leave);
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &handover.shell_modes);
}

// Takes the terminal again after a stop, when the process is in the
// foreground (a job continued in the background leaves it to the shell),
// and has read_key draw the dialog anew.
void take_back_terminal() {
    if (!screen_up || taken || tcgetpgrp(STDOUT_FILENO) != getpgrp())
        return;
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &handover.dialog_modes);
    write_all(handover.enter);
    taken = 1;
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

} // namespace

void set_bytes(terminal_bytes &out, const std::string &bytes) {
    out.size = std::min(bytes.size(), sizeof out.bytes);
    std::memcpy(out.bytes, bytes.data(), out.size);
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

void write_all(const terminal_bytes &out) {
    write_bytes(std::string_view(out.bytes, out.size));
}

void save_signal_handlers() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (handled(sig))
            sigaction(sig, nullptr, &previous_actions[sig]);
}

void install_signal_handlers(const terminal_handover &prepared) {
    handover = prepared;
    screen_up = 1;
    taken = 1;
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

bool terminal_taken() {
    return taken != 0;
}

void hand_terminal_back() {
    taken = 0;
    screen_up = 0;
}

void restore_signal_handlers() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (handled(sig))
            sigaction(sig, &previous_actions[sig], nullptr);
    handover.wake_fd = -1;
}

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

} // namespace boxkit
