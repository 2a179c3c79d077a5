// SPDX-License-Identifier: MIT
#include "host/console/plain_backend.h"

#include <cerrno>

#include "host/console/cp437.h"
#include "host/system/clock.h"

namespace host {

PlainBackend::~PlainBackend() {
    FlushOutput();
}

void PlainBackend::TextLine(std::string_view line) {
    char* const start = pending_.Room(Utf8Room(line.size()) + 1);
    char* end = Cp437ToUtf8(line, start);
    *end++ = '\n';
    Note(pending_.Took(fd_, static_cast<size_t>(end - start)));
}

bool PlainBackend::TakeLine(std::string_view line) {
    char* const start = pending_.Room(Utf8Room(line.size()) + 1);
    char* end = Cp437LineToUtf8(line, start);
    if (end == nullptr) return false;
    *end++ = '\n';
    Note(pending_.Took(fd_, static_cast<size_t>(end - start)));
    return true;
}

void PlainBackend::FlushOutput() {
    Note(pending_.Drain(fd_));
}

void PlainBackend::Note(BlockBuffer::Sent sent) {
    if (sent.ok || writeError_ == nullptr || *writeError_ != 0) return;
    *writeError_ = sent.err != 0 ? sent.err : ENOSPC;
}

void PlainBackend::Pause(int ms) {
    SleepMs(ms);
}

}  // namespace host
