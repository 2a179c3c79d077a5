#pragma once
// Signal handlers of the run. The terminating signals are those that end a run from outside:
// SIGTERM, SIGHUP, SIGINT and SIGQUIT. While any handler installed here runs, they and
// SIGTSTP wait, so that one way out cannot interrupt another half-way.

#include <signal.h>

namespace host {

// Installs handler for sig with the sigaction flags given.
void InstallSignalHandler(int sig, void (*handler)(int), int flags = 0);
// Installs handler for each of the terminating signals.
void InstallTerminatingSignalHandler(void (*handler)(int));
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
