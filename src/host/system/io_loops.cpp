// SPDX-License-Identifier: MIT
#include "host/system/io_loops.h"

#include <poll.h>
#include <sys/types.h>

#include <cerrno>

#include "host/system/system_calls.h"

namespace host {
namespace {

// Makes call(bytes so far) until least bytes have moved, again after EINTR.
template <typename Call>
IoCount Loop(size_t least, Call call) {
    IoCount count;
    // With least 0 no call is made, and the result is 0 bytes with err 0.
    while (count.bytes < least) {
        const ssize_t n = call(count.bytes);
        // An interrupted call moved nothing, so count still holds and the same range is asked for
        // again.
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 has to end the loop too, since asking again at the end of a file would
        // never finish.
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
    // least must not exceed room: once room is full the read asks for 0 bytes, gets 0, and looks
    // like the end of the file. With least 1 and room 4096, a first read of 300 bytes ends the
    // loop.
    return Loop(least, [&](size_t done) { return System().Read(fd, bytes + done, room - done); });
}

IoCount ReadAtLeastAt(int fd, void* data, size_t least, size_t room, off_t offset) {
    auto* bytes = static_cast<char*>(data);
    return Loop(least, [&](size_t done) {
        // pread leaves the position alone, so the offset has to move on with the bytes already
        // read.
        return System().Pread(fd, bytes + done, room - done, offset + static_cast<off_t>(done));
    });
}

Arrival ReadWhenReady(int fd, void* data, size_t room, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    const int r = System().Poll(&p, 1, timeoutMs);
    if (r < 0) return {errno == EINTR ? Arrival::Interrupted : Arrival::Closed};
    if (r == 0) return {Arrival::Timeout};
    const IoCount got = ReadAtLeast(fd, data, 1, room);
    // A read that fails after the wait reports Closed just as the end of input does; its errno is
    // not passed on.
    if (got.bytes == 0) return {Arrival::Closed};
    return {Arrival::Data, got.bytes};
}

}  // namespace host
