// SPDX-License-Identifier: MIT
#include "host/console/plain_backend.h"

#include <algorithm>
#include <cerrno>

#include "host/console/cp437.h"
#include "host/system/clock.h"
#include "host/system/io_loops.h"

namespace host {
namespace {

constexpr size_t FlushSize = 1 << 16;

}  // namespace

PlainBackend::~PlainBackend() {
    FlushOutput();
}

void PlainBackend::TextLine(std::string_view line) {
    // The buffer keeps its size; used_ says how much of it waits. A line longer than the
    // buffer widens it.
    const size_t room = Utf8Room(line.size()) + 1;
    if (used_ + room > pending_.size()) {
        FlushOutput();
        if (room > pending_.size()) pending_.resize(std::max(room, FlushSize + FlushSize / 4));
    }
    char* end = Cp437ToUtf8(line, pending_.data() + used_);
    *end++ = '\n';
    used_ = static_cast<size_t>(end - pending_.data());
    if (used_ >= FlushSize) FlushOutput();
}

void PlainBackend::FlushOutput() {
    // A closed pipe or a full disk: the log is lost, the conversion goes on, and the end says so.
    const IoCount written = WriteAll(fd_, pending_.data(), used_);
    if (written.bytes != used_ && writeError_ != nullptr && *writeError_ == 0)
        *writeError_ = written.err != 0 ? written.err : ENOSPC;
    used_ = 0;
}

void PlainBackend::Pause(int ms) {
    SleepMs(ms);
}

}  // namespace host
