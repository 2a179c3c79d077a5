// SPDX-License-Identifier: MIT
// The one owner of the terminating signals: every registered clean-up runs once, the last
// registered first, and the program ends with 128 + the signal's number.

#include "host/system/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

int reportFd = -1;  // the child's end of the pipe the clean-ups write their names into

// A lost write shows as a missing letter in the order the parent reads.
void Report(const char* name) {
    if (::write(reportFd, name, 1) != 1) return;
}
void CleanUpA() {
    Report("A");
}
void CleanUpB() {
    Report("B");
}

TEST(Signals, ATerminatingSignalRunsEachCleanUpOnceLastRegisteredFirstAndExitsWith128PlusItsNumber) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            reportFd = fds[1];
            host::AddTerminatingCleanUp(CleanUpA);
            host::AddTerminatingCleanUp(CleanUpB);
            host::AddTerminatingCleanUp(CleanUpA);
            ::raise(sig);
            ::_exit(0);  // not reached: the handler ends the program
        }
        ::close(fds[1]);
        std::string order;
        char c;
        while (::read(fds[0], &c, 1) == 1)
            order += c;
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << sig;
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << sig;
        EXPECT_EQ(order, "BA") << sig;
    }
}

}  // namespace
