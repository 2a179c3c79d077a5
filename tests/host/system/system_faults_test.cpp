// The waits and the clock go through the system-call table too, so a test can interrupt a
// wait or a sleep, fail a poll and count the clock's reads.

#include "support/system_faults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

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

TEST(SystemFaults, EveryClockReadIsCounted) {
    FaultySystem faults({Call::Clock, 1, EIO});
    const long first = host::MonotonicUs();
    const long second = host::MonotonicMs();
    EXPECT_LE(first / 1000, second);
    EXPECT_EQ(faults.Count(Call::Clock), 2);
}

}  // namespace
