#pragma once
// SPDX-License-Identifier: MIT
// The one owner of the run's signal handlers. The terminating signals are those that end a
// run from outside: SIGTERM, SIGHUP, SIGINT and SIGQUIT. Their one handler runs the clean-ups
// that the parts of the host and the log have registered (the terminal's restore, the removal
// of the temporary files being written, the log's last lines), the last registered first,
// then puts the signal's default action back and raises it again, so that the run dies of the
// signal as Unix tools do (a shell shows 128 + n, and a shell loop around the run stops). A
// terminating signal that was ignored when the run started (nohup's SIGHUP, SIGINT in a
// background job) stays ignored. While any handler installed here runs, the terminating
// signals and SIGTSTP wait, so that one way out cannot interrupt another half-way.
//
// The lists that a handler reads (the clean-ups here, the temporary files of host/files/
// replacing_file.h) grow as far as they need to: they are changed only while the terminating
// signals are held (HeldTerminatingSignals), and every other thread of the run keeps them
// blocked (host/files/read_ahead.h), so a handler never sees one half changed.

#include <signal.h>

namespace host {

// A step of the way out, given the signal and the context it was registered with. It runs
// inside the signal handler, so it makes async-signal-safe calls only.
using CleanUp = void (*)(int sig, void* context);
// Registers a clean-up with its context (once: a second registration of the same pair adds
// nothing) and puts the one terminating-signal handler in place.
void AddTerminatingCleanUp(CleanUp cleanUp, void* context = nullptr);
// Takes a registered clean-up off the list (its context is going away).
void RemoveTerminatingCleanUp(CleanUp cleanUp, void* context = nullptr);

// Ends the run by the signal sig from the run's own flow, as the handler would: the
// clean-ups, then the default action, raised.
[[noreturn]] void EndBySignal(int sig);

// "SIGTERM" for SIGTERM, and so on for the terminating signals; "a signal" for any other.
const char* TerminatingSignalName(int sig);

// Installs handler for sig (a signal other than the terminating ones) with the flags given
// (SA_RESTART and the like).
void InstallSignalHandler(int sig, void (*handler)(int), int flags = 0);
// The signal's default action back.
void RestoreDefaultAction(int sig);
// The signal is ignored from now on.
void IgnoreSignal(int sig);
// SIGXFSZ ignored from now on, so that a file-size limit comes back from write as a failure
// instead of killing the process: set at the first call of a process, nothing at the later
// ones (the program sets it nowhere else); a child made by fork sets it again, since its
// maker may have put the default back for it.
void IgnoreFileSizeLimitSignal();

// While one lives, the terminating signals wait (the thread's mask), so that a step that
// must not be cut in two (a temporary file made and registered for removal, the renames of
// a set) is done whole; a signal that came meanwhile is handled when the outermost one ends,
// unless TakeHeldSignal took it first.
class HeldTerminatingSignals {
  public:
    HeldTerminatingSignals();
    ~HeldTerminatingSignals();
    HeldTerminatingSignals(const HeldTerminatingSignals&) = delete;
    HeldTerminatingSignals& operator=(const HeldTerminatingSignals&) = delete;

  private:
    sigset_t before_;
};

// While the terminating signals are held: takes one that came meanwhile and returns its
// number, so that the caller ends the run by it at a point of its choosing (EndBySignal);
// 0 when none came.
int TakeHeldSignal();

}  // namespace host
