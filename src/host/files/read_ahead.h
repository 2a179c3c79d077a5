#pragma once
// SPDX-License-Identifier: MIT
// The reads of a RecordReader made on a second thread, one buffer ahead of the records in
// use, so that copying the file out of the kernel overlaps the work on the records before.
// The thread makes exactly the reads that the reader would make itself, in the same sizes:
// each buffer is laid out as the reader's own would be (the part of a record left from the
// buffer before, then what one ReadAtLeast gave). It reads until the end of the file or the
// first failure. A ring of buffers: the one the caller works in, and those read ahead; the
// thread, once it has filled the ring, waits until half of it is free again, so that the two
// threads seldom wake each other.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "host/system/io_loops.h"

namespace host {

class ReadAhead {
  public:
    // Starts reading fd (which stays open while this lives) for records of recordSize bytes
    // into buffers of bufferSize bytes, no further than limit bytes (what the file held when
    // it was opened).
    ReadAhead(int fd, uint64_t limit, size_t recordSize, size_t bufferSize);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    struct Filled {
        uint8_t* data;  // the carry, then the bytes read; valid until the next call
        IoCount got;    // what the read gave (the bytes after the carry)
        bool last;      // the thread read no further: the end of the file, or got.err
    };
    // Waits for the next buffer, puts the carry (the rest of the buffer before, fewer bytes
    // than a record) in front of what was read, and gives the buffer before back to the
    // thread. Not called again after the last buffer.
    Filled Next(const uint8_t* carry, size_t carrySize);

  private:
    static constexpr size_t Buffers = 8;
    struct Buffer {
        std::vector<uint8_t> bytes;
        IoCount got;
        bool last = false;
    };
    void Run();
    const int fd_;
    uint64_t left_;  // bytes the thread may still read
    const size_t recordSize_;
    Buffer buffers_[Buffers];
    size_t full_ = 0;     // buffers read and not yet given back, the one held among them
    size_t next_ = 0;     // the buffer the caller takes next
    bool holds_ = false;  // the caller works in the buffer before next_
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace host
