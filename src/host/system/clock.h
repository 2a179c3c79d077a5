#pragma once
// SPDX-License-Identifier: MIT
// The run's one clock and one sleep, through System().

#include <functional>
#include <string>

namespace host {

// Monotonic time, in microseconds and in milliseconds.
long MonotonicUs();
long MonotonicMs();
// The wall clock's time of day in the local time zone, to the second.
struct LocalTime {
    int year, month, day;  // month 1 to 12
    int weekday;           // 0 Sunday to 6 Saturday
    int hour, minute, second;
    long epochSeconds;  // the same moment in seconds since 1970
};
LocalTime LocalNow();
// The wall clock in seconds since 1970; async-signal-safe.
long EpochSecondsNow();
// A moment written in UTC as "2024-05-01T03:00:00Z", in the local time zone with its offset
// from UTC, as "2024-05-01 05:00:00 +0200"; the text as it is when it is no such moment.
std::string LocalTimeOf(const std::string& utc);

// Sleeps ms milliseconds. A signal that interrupts the sleep calls interrupted (when given),
// then the rest is slept.
void SleepMs(int ms, const std::function<void()>& interrupted = {});

}  // namespace host
