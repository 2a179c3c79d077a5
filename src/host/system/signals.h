#pragma once
// The one owner of the run's signal handlers. The terminating signals are those that end a
// run from outside: SIGTERM, SIGHUP, SIGINT and SIGQUIT. Their one handler runs the clean-ups
// that the parts of the host have registered (the terminal's restore, the removal of the
// temporary files being written), the last registered first, and ends the program with exit
// code 128 + the signal's number. While any handler installed here runs, the terminating
// signals and SIGTSTP wait, so that one way out cannot interrupt another half-way.

#include <signal.h>

namespace host {

// A step of the way out. It runs inside the signal handler, so it makes async-signal-safe
// calls only.
using CleanUp = void (*)();
// Registers a clean-up (once: a second registration of the same one adds nothing) and puts
// the one terminating-signal handler in place. At most four clean-ups.
void AddTerminatingCleanUp(CleanUp cleanUp);

// Installs handler for sig (a signal other than the terminating ones) with the flags given
// (SA_RESTART and the like).
void InstallSignalHandler(int sig, void (*handler)(int), int flags = 0);
// The signal's default action back.
void RestoreDefaultAction(int sig);
// The signal is ignored from now on.
void IgnoreSignal(int sig);

// While one lives, the terminating signals wait (the thread's mask), so that a step that
// must not be cut in two (a temporary file made and registered for removal) is done whole;
// a signal that came meanwhile is handled when it ends.
class HeldTerminatingSignals {
  public:
    HeldTerminatingSignals();
    ~HeldTerminatingSignals();
    HeldTerminatingSignals(const HeldTerminatingSignals&) = delete;
    HeldTerminatingSignals& operator=(const HeldTerminatingSignals&) = delete;

  private:
    sigset_t before_;
};

}  // namespace host
