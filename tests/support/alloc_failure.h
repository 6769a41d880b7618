// Makes one chosen C allocation call fail, for the paths that end the program
// when memory runs out. A test executable that links the alloc_failure target
// is linked with --wrap for malloc, calloc, realloc, strdup, asprintf and
// vasprintf (and the checked forms of the last two that _FORTIFY_SOURCE
// calls), so the calls made by the statically linked code (the program's
// libraries and the test doubles) pass through here. C++ operator new is
// replaced here too, but fails only while memory is exhausted. An exhaustion
// ends when the dialog double's boxkit_end() runs (its end hook).
#pragma once

#include <vector>

namespace alloc_failure {

// `any` is an allocation of any kind: one of the C calls or operator new.
enum class fn { malloc, calloc, realloc, strdup, asprintf, any };

// The nth call of `what` from now on fails as the C library fails for want of
// memory (null or -1, errno ENOMEM); every other call goes through. Several
// functions may be armed at once.
void fail_nth(fn what, int nth = 1);

// From the next armed failure on, every allocation fails: the C calls above
// and C++ operator new alike, as when memory has run out for good. It lasts
// until the dialog library is ended, so that a test sees whether a fatal path
// gets its message out without allocating before it restores the terminal.
void exhaust_after_failure();

// Disarms every function and ends an exhaustion.
void disarm();

// Whether memory is exhausted now; ending the dialog library ends it.
bool memory_exhausted();
void end_exhaustion();

// Whether an armed failure of `what` has not happened yet.
bool pending(fn what);

// The number of allocations of any kind that `run` makes. Allocations of the
// dialog double while it records a call are never counted nor failed.
template <class Run> int allocations_of(Run run);

// Runs `attempt` once for each allocation it makes: in the nth run the nth
// allocation fails, until a run in which none failed (the last outcome is
// the one without a failure). Returns the outcome of each run. An outcome is
// kept only after the run, so `attempt` should return plain values (a code,
// a pointer) rather than allocate them.
template <class Attempt> auto each_allocation_failing(Attempt attempt) {
    std::vector<decltype(attempt())> outcomes;
    for (int nth = 1;; ++nth) {
        fail_nth(fn::any, nth);
        const auto outcome = attempt();
        const bool failed = !pending(fn::any);
        disarm();
        outcomes.push_back(outcome);
        if (!failed)
            return outcomes;
    }
}

// Allocations so far (the double's recording left out from here on); read
// by allocations_of.
int allocations_so_far();

template <class Run> int allocations_of(Run run) {
    const int before = allocations_so_far();
    run();
    return allocations_so_far() - before;
}

} // namespace alloc_failure
