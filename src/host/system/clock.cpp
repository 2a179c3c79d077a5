// SPDX-License-Identifier: MIT
#include "host/system/clock.h"

#include <cerrno>
#include <ctime>

#include "host/system/system_calls.h"

namespace host {

// Monotonic readings and the sleep go through System(), while wall-clock readings and conversions
// call the C library directly.
long MonotonicUs() {
    const timespec ts = System().MonotonicNow();
    return ts.tv_sec * 1000000L + ts.tv_nsec / 1000L;
}

long MonotonicMs() {
    return MonotonicUs() / 1000;
}

LocalTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 4 become 2024 and 5.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
            tm.tm_hour,        tm.tm_min,     tm.tm_sec,  static_cast<long>(now)};
}

long EpochSecondsNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long>(ts.tv_sec);
}

std::string LocalTimeOf(const std::string& utc) {
    std::tm parsed{};
    const char* end = ::strptime(utc.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parsed);
    // Text left over after the Z also counts as no match.
    if (end == nullptr || *end != '\0') return utc;
    // timegm reads the fields as UTC; mktime would take them as local time.
    const std::time_t moment = ::timegm(&parsed);
    std::tm local{};
    ::localtime_r(&moment, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

void SleepMs(int ms, const std::function<void()>& interrupted) {
    // 1500 ms becomes 1 s and 500000000 ns, keeping the nanoseconds below one second.
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    // The unslept remainder is written back into left, so each retry sleeps only the rest.
    while (System().Nanosleep(&left, &left) != 0 && errno == EINTR) {
        if (interrupted) interrupted();
    }
}

}  // namespace host
