/*
 * Converts code page 437 lines to UTF-8 and gathers them in pending_ for one file descriptor,
 * drained by an urgent Show and on destruction.
 */
#include "host/console/plain_backend.h"

#include "host/console/cp437.h"
#include "host/system/clock.h"

namespace host {

PlainBackend::~PlainBackend() {
    FlushOutput();
}

void PlainBackend::TextLine(std::string_view line) {
    // One byte beyond the conversion's room is for the line feed: 80 characters ask for 242.
    char* const start = pending_.Room(Utf8Room(line.size()) + 1);
    char* end = Cp437ToUtf8(line, start);
    *end++ = '\n';
    // A closed pipe: the log is lost, the conversion goes on.
    (void)pending_.Took(fd_, static_cast<size_t>(end - start));
}

bool PlainBackend::TakeLine(std::string_view line) {
    char* const start = pending_.Room(Utf8Room(line.size()) + 1);
    char* end = Cp437LineToUtf8(line, start);
    // Returning before Took leaves the partly converted line uncounted.
    if (end == nullptr) return false;
    *end++ = '\n';
    (void)pending_.Took(fd_, static_cast<size_t>(end - start));
    return true;
}

void PlainBackend::FlushOutput() {
    (void)pending_.Drain(fd_);
}

void PlainBackend::Pause(int ms) {
    SleepMs(ms);
}

}  // namespace host
