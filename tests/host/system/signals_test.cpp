// SPDX-License-Identifier: MIT
// The one owner of the terminating signals: every registered clean-up runs once, the last
// registered first, however many there are, and the program then dies of the signal itself;
// a signal ignored at the start stays ignored; a held signal waits and can be taken.

#include "host/system/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace {

int reportFd = -1;  // the child's end of the pipe the clean-ups write their names into

// A lost write shows as a missing letter in the order the parent reads.
void Report(std::string_view text) {
    if (::write(reportFd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
}

template <char Name>
void CleanUp(int, void*) {
    const char name = Name;
    Report(std::string_view(&name, 1));
}

// Runs body in a child whose clean-ups report into a pipe; gives back what they wrote and
// the child's status.
template <typename Body>
std::string InChild(Body body, int& status) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        reportFd = fds[1];
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        body();
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string order;
    char c;
    while (::read(fds[0], &c, 1) == 1)
        order += c;
    ::close(fds[0]);
    ::waitpid(child, &status, 0);
    return order;
}

TEST(Signals, ATerminatingSignalRunsEveryCleanUpOnceLastRegisteredFirstAndTheRunDiesOfIt) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        int status = 0;
        // More clean-ups than any fixed table of the past held: none is dropped.
        const std::string order = InChild(
            [sig] {
                for (host::CleanUp each : {CleanUp<'A'>, CleanUp<'B'>, CleanUp<'C'>, CleanUp<'D'>,
                                           CleanUp<'E'>, CleanUp<'F'>, CleanUp<'A'>})
                    host::AddTerminatingCleanUp(each);
                ::raise(sig);
            },
            status);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(order, "FEDCBA");
    }
}

// A clean-up taken off the list runs no more; taking off one that was never registered
// changes nothing.
TEST(Signals, ACleanUpTakenOffRunsNoMoreAndOneNeverRegisteredChangesNothing) {
    int status = 0;
    const std::string order = InChild(
        [] {
            host::AddTerminatingCleanUp(CleanUp<'A'>);
            host::AddTerminatingCleanUp(CleanUp<'B'>);
            host::AddTerminatingCleanUp(CleanUp<'C'>);
            host::RemoveTerminatingCleanUp(CleanUp<'D'>);
            host::RemoveTerminatingCleanUp(CleanUp<'B'>);
            ::raise(SIGTERM);
        },
        status);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(order, "CA");
}

TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
    // A hang-up that comes while the handlers are put in place (held, as it waits there)
    // is dropped with the ignore, not handled once the hold ends.
    for (const bool comesWhileRegistering : {false, true}) {
        SCOPED_TRACE(comesWhileRegistering ? "a hang-up while registering" : "a hang-up after");
        int status = 0;
        const std::string order = InChild(
            [comesWhileRegistering] {
                ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
                {
                    host::HeldTerminatingSignals held;
                    if (comesWhileRegistering) ::raise(SIGHUP);
                    host::AddTerminatingCleanUp(CleanUp<'A'>);
                }
                ::raise(SIGHUP);
                Report("-");
                ::raise(SIGTERM);
            },
            status);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(order, "-A");
    }
}

// A file-size limit must come back from write as a failure: SIGXFSZ is ignored once a
// process, and again in a forked child whose maker put the default back for it.
TEST(Signals, TheFileSizeLimitSignalIsIgnoredInAProcessAndInAForkedChildOfIt) {
    int status = 0;
    const std::string order = InChild(
        [] {
            host::IgnoreFileSizeLimitSignal();
            ::raise(SIGXFSZ);
            Report("p");
            const pid_t child = ::fork();
            if (child == 0) {
                ::signal(SIGXFSZ, SIG_DFL);
                host::IgnoreFileSizeLimitSignal();
                ::raise(SIGXFSZ);
                Report("c");
                ::_exit(0);
            }
            int childStatus = 0;
            ::waitpid(child, &childStatus, 0);
            Report(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0 ? "w" : "x");
        },
        status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(order, "pcw");
}

TEST(Signals, AHeldSignalWaitsAndIsTakenOrHandledWhenTheHoldEnds) {
    int status = 0;
    std::string order = InChild(
        [] {
            host::AddTerminatingCleanUp(CleanUp<'A'>);
            {
                host::HeldTerminatingSignals held;
                ::raise(SIGINT);
                Report("-");
                if (host::TakeHeldSignal() == SIGINT) Report("i");
                if (host::TakeHeldSignal() == 0) Report("0");
                ::raise(SIGTERM);
                Report("-");
            }
            Report("not reached");
        },
        status);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(order, "-i0-A");
    // Taken, it ends the run where the run chooses, by the same way out.
    order = InChild(
        [] {
            host::AddTerminatingCleanUp(CleanUp<'A'>);
            host::EndBySignal(SIGHUP);
        },
        status);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_EQ(order, "A");
}

}  // namespace
