#pragma once
// SPDX-License-Identifier: MIT
// Signal handlers of the run. The terminating signals are those that end a run from outside:
// SIGTERM, SIGHUP, SIGINT and SIGQUIT. While any handler installed here runs, they and
// SIGTSTP wait, so that one way out cannot interrupt another half-way.

namespace host {

// Installs handler for sig with the sigaction flags given.
void InstallSignalHandler(int sig, void (*handler)(int), int flags = 0);
// Installs handler for each of the terminating signals.
void InstallTerminatingSignalHandler(void (*handler)(int));
// The signal is ignored from now on.
void IgnoreSignal(int sig);

}  // namespace host
