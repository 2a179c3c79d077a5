/*
 * Gathers converted lines in pending_ and writes them to fd_ in batches: at 65536 bytes, on
 * FlushOutput and on destruction.
 */
#include "host/plain_backend.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "host/cp437.h"

namespace host {

PlainBackend::~PlainBackend() {
    FlushOutput();
}

void PlainBackend::TextLine(std::string_view line) {
    AppendCp437AsUtf8(pending_, line);
    pending_ += '\n';
    if (pending_.size() >= (1 << 16)) FlushOutput();
}

void PlainBackend::FlushOutput() {
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a closed pipe: the log is lost, the conversion goes on
        done += static_cast<size_t>(n);
    }
    pending_.clear();
}

void PlainBackend::Pause(int ms) {
    // 1500 ms gives 1 s and 500000000 ns. nanosleep stores the time left in ts, so an interrupted
    // pause resumes instead of restarting.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace host
