#include "host/system/io_loops.h"

#include <sys/types.h>

#include <cerrno>

#include "host/system/system_calls.h"

namespace host {
namespace {

// Makes call(bytes so far) until least bytes have moved, again after EINTR.
template <typename Call>
IoCount Loop(size_t least, Call call) {
    IoCount count;
    while (count.bytes < least) {
        const ssize_t n = call(count.bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            count.err = n < 0 ? errno : 0;
            break;
        }
        count.bytes += static_cast<size_t>(n);
    }
    return count;
}

}  // namespace

IoCount WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    return Loop(size, [&](size_t done) { return System().Write(fd, bytes + done, size - done); });
}

IoCount ReadAtLeast(int fd, void* data, size_t least, size_t room) {
    auto* bytes = static_cast<char*>(data);
    return Loop(least, [&](size_t done) { return System().Read(fd, bytes + done, room - done); });
}

}  // namespace host
