#pragma once
// The run's one clock and one sleep, through System().

#include <functional>

namespace host {

// Monotonic time, in microseconds and in milliseconds.
long MonotonicUs();
long MonotonicMs();
// Sleeps ms milliseconds. A signal that interrupts the sleep calls interrupted (when given),
// then the rest is slept.
void SleepMs(int ms, const std::function<void()>& interrupted = {});

}  // namespace host
