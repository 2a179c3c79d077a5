// SPDX-License-Identifier: MIT
#include "host/files/read_ahead.h"

#include <signal.h>

#include <algorithm>
#include <cstring>

namespace host {

ReadAhead::ReadAhead(int fd, uint64_t limit, size_t recordSize, size_t bufferSize)
    : fd_(fd), left_(limit), recordSize_(recordSize) {
    for (Buffer& b : buffers_)
        b.bytes.resize(bufferSize);
    // The thread takes no signal: the run's handlers stay on the thread that runs it.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        // No thread to be had: the caller reads by itself, its signals as they were.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReadAhead::Run() {
    size_t carry = 0;  // what the caller will have left of the buffer before
    for (size_t i = 0;; i = (i + 1) % Buffers) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (full_ == Buffers) changed_.wait(lock, [&] { return stop_ || full_ <= Buffers / 2; });
            if (stop_) return;
        }
        Buffer& b = buffers_[i];
        const size_t least = recordSize_ - carry;
        size_t room = b.bytes.size() - carry;
        if (room > left_) room = static_cast<size_t>(left_);
        const IoCount got =
            room == 0 ? IoCount{0, 0} : ReadAtLeast(fd_, b.bytes.data() + carry, std::min(least, room), room);
        left_ -= got.bytes;
        b.got = got;
        // The one stop rule: a failure, or fewer bytes than the record begun needs (the end of
        // the file). The reader stops where the thread does, told by last.
        b.last = got.err != 0 || got.bytes < least;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++full_;
        }
        changed_.notify_all();
        if (b.last) return;
        carry = (carry + got.bytes) % recordSize_;
    }
}

ReadAhead::Filled ReadAhead::Next(const uint8_t* carry, size_t carrySize) {
    Buffer& b = buffers_[next_];
    const size_t ready = holds_ ? 2 : 1;  // the one held and the one to take
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return full_ >= ready; });
    }
    if (carrySize > 0) std::memcpy(b.bytes.data(), carry, carrySize);  // from the buffer held until now
    if (holds_) {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --full_;
            wake = full_ == Buffers / 2;
        }
        if (wake) changed_.notify_all();
    }
    holds_ = true;
    next_ = (next_ + 1) % Buffers;
    return {b.bytes.data(), b.got, b.last};
}

}  // namespace host
