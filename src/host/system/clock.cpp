#include "host/system/clock.h"

#include <cerrno>

#include "host/system/system_calls.h"

namespace host {

long MonotonicUs() {
    const timespec ts = System().MonotonicNow();
    return ts.tv_sec * 1000000L + ts.tv_nsec / 1000L;
}

long MonotonicMs() {
    return MonotonicUs() / 1000;
}

void SleepMs(int ms, const std::function<void()>& interrupted) {
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (System().Nanosleep(&left, &left) != 0 && errno == EINTR) {
        if (interrupted) interrupted();
    }
}

}  // namespace host
