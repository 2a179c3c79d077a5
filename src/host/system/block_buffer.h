#pragma once
// Bytes on their way to a descriptor, sent in whole blocks of 64 KiB: a large output goes out
// in as few writes as it can, each of them a whole block, and what is left at the end in one
// more. A writer may make its bytes in place (Room, then Took), as the log lines and the
// lines of AREAS.BBS are made.

#include <cstddef>
#include <vector>

namespace host {

class BlockBuffer {
  public:
    static constexpr size_t Block = 1 << 16;

    // How a write out of the buffer went: done, or the errno of the call that failed (0 when
    // a call took no byte). The bytes of a failed write are dropped either way.
    struct Sent {
        bool ok = true;
        int err = 0;
    };

    // At least n free bytes after those that wait, valid until the next call.
    char* Room(size_t n) {
        if (bytes_.size() < used_ + n) Grow(n);
        return bytes_.data() + used_;
    }
    // Takes the n bytes just made at Room(); a full block goes to fd.
    Sent Took(int fd, size_t n) {
        used_ += n;
        return used_ < Block ? Sent{} : SendBlocks(fd);
    }
    // Adds the bytes; each full block goes to fd (straight from data where none waits).
    Sent Append(int fd, const void* data, size_t size);
    // Writes everything that waits.
    Sent Drain(int fd);
    // Drops everything that waits.
    void Clear() { used_ = 0; }

  private:
    void Grow(size_t n);
    Sent SendBlocks(int fd);
    std::vector<char> bytes_;  // allocated at the first use, grown only for a piece larger than its slack
    size_t used_ = 0;
};

}  // namespace host
