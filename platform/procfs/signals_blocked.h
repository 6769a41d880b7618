// Blocks every signal in the calling thread while it lives, so that threads
// started meanwhile inherit a full mask and signals reach the program's own
// thread only (where the dialog library's handlers expect them).
#pragma once

#include <csignal>
#include <pthread.h>

namespace mibscope::procfs {

class signals_blocked {
  public:
    signals_blocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~signals_blocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    signals_blocked(const signals_blocked &) = delete;
    signals_blocked &operator=(const signals_blocked &) = delete;

  private:
    sigset_t saved_;
};

} // namespace mibscope::procfs
