// SPDX-License-Identifier: MIT
// Every call of the system-call table can be made to fail by the fault injector; the waits and
// the clock go through it too, so a test can interrupt a wait or a sleep, fail a poll and
// count the clock's reads.

#include "support/system_faults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <iterator>

#include "host/system/clock.h"
#include "host/system/io_loops.h"

namespace {

using testing_support::Call;
using testing_support::FaultySystem;

// A pipe with one byte waiting, closed at the end.
struct FilledPipe {
    int fds[2] = {-1, -1};
    FilledPipe() {
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], "k", 1), 1);
    }
    ~FilledPipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

TEST(SystemFaults, APollThatFailsIsHandedBackAsInterruptedOrClosedAndTheByteStaysForTheNextWait) {
    const struct {
        int err;
        host::Arrival::Kind kind;
    } cases[] = {{EINTR, host::Arrival::Interrupted}, {EBADF, host::Arrival::Closed}};
    for (const auto& c : cases) {
        FilledPipe pipe;
        FaultySystem faults({Call::Poll, 1, c.err});
        char byte = 0;
        EXPECT_EQ(host::ReadWhenReady(pipe.fds[0], &byte, 1, 1000).kind, c.kind) << c.err;
        const host::Arrival next = host::ReadWhenReady(pipe.fds[0], &byte, 1, 1000);
        EXPECT_EQ(next.kind, host::Arrival::Data) << c.err;
        EXPECT_EQ(byte, 'k') << c.err;
        EXPECT_EQ(faults.Count(Call::Poll), 2) << c.err;
    }
}

TEST(SystemFaults, AnInterruptedSleepCallsItsHandlerAndSleepsTheRest) {
    FaultySystem faults({Call::Nanosleep, 1, EINTR});
    int interruptions = 0;
    host::SleepMs(1, [&interruptions] { ++interruptions; });
    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(faults.Count(Call::Nanosleep), 2);
}

// Each call of the table, made once through it while a fault marks its first: it fails with
// the fault's errno and is counted. The clock, which cannot fail, is only counted (above).
TEST(SystemFaults, EveryCallOfTheTableCanBeMadeToFail) {
    // The table in use when each case runs: the fault's.
    const auto sys = []() -> host::SystemCalls& { return host::System(); };
    struct stat st {};
    char text[8];
    pollfd none{-1, 0, 0};
    const timespec wanted{0, 1};
    const struct {
        Call call;
        std::function<long()> make;
    } cases[] = {
        {Call::Open, [&] { return sys().Open("/", O_RDONLY, 0); }},
        {Call::Openat, [&] { return sys().Openat(AT_FDCWD, ".", O_RDONLY, 0); }},
        {Call::Fstatat, [&] { return sys().Fstatat(AT_FDCWD, ".", &st, 0); }},
        {Call::Fstat, [&] { return sys().Fstat(0, &st); }},
        {Call::Readlinkat, [&] { return sys().Readlinkat(AT_FDCWD, ".", text, sizeof text); }},
        {Call::Faccessat, [&] { return sys().Faccessat(AT_FDCWD, ".", F_OK, 0); }},
        {Call::Renameat, [&] { return sys().Renameat(AT_FDCWD, "a", AT_FDCWD, "b"); }},
        {Call::Linkat, [&] { return sys().Linkat(AT_FDCWD, "a", AT_FDCWD, "b", 0); }},
        {Call::Unlinkat, [&] { return sys().Unlinkat(AT_FDCWD, "a", 0); }},
        {Call::Fcntl, [&] { return sys().Fcntl(0, F_GETFL, 0); }},
        {Call::Flock, [&] { return sys().Flock(-1, LOCK_SH); }},
        {Call::Getrandom, [&] { return sys().Getrandom(text, sizeof text, 0); }},
        {Call::Read, [&] { return sys().Read(-1, text, sizeof text); }},
        {Call::Pread, [&] { return sys().Pread(-1, text, sizeof text, 0); }},
        {Call::Write, [&] { return sys().Write(-1, text, sizeof text); }},
        {Call::Fsync, [&] { return sys().Fsync(-1); }},
        {Call::Fchmod, [&] { return sys().Fchmod(-1, 0600); }},
        {Call::Fchown, [&] { return sys().Fchown(-1, 0, 0); }},
        {Call::Close, [&] { return sys().Close(-1); }},
        {Call::Stat, [&] { return sys().Stat("/", &st); }},
        {Call::Readlink, [&] { return sys().Readlink("/", text, sizeof text); }},
        {Call::Getdents, [&] { return sys().Getdents(-1, text, sizeof text); }},
        {Call::Poll, [&] { return sys().Poll(&none, 1, 0); }},
        {Call::Nanosleep, [&] { return sys().Nanosleep(&wanted, nullptr); }},
    };
    // Every kind but the clock has its case here.
    EXPECT_EQ(std::size(cases) + 1, testing_support::CallKinds);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        FaultySystem faults({c.call, 1, EIO});
        errno = 0;
        EXPECT_EQ(c.make(), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_TRUE(faults.Hit());
        EXPECT_EQ(faults.Count(c.call), 1);
    }
}

TEST(SystemFaults, EveryClockReadIsCounted) {
    FaultySystem faults({Call::Clock, 1, EIO});
    const long first = host::MonotonicUs();
    const long second = host::MonotonicMs();
    EXPECT_LE(first / 1000, second);
    EXPECT_EQ(faults.Count(Call::Clock), 2);
}

}  // namespace
