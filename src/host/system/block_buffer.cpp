/*
 * Gathers small pieces until a 64 KiB block is full and sends it with WriteAll; less than a block
 * waits between calls. A failed send is reported once and its bytes are not kept for another try.
 */
#include "host/system/block_buffer.h"

#include <algorithm>
#include <cstring>

#include "host/system/io_loops.h"

namespace host {
namespace {

// Room past a block for the longest piece that is usually made in place (a line).
constexpr size_t Slack = 1 << 12;

BlockBuffer::Sent Send(int fd, const char* data, size_t size) {
    const IoCount put = WriteAll(fd, data, size);
    if (put.bytes == size) return {};
    return {false, put.err};
}

}  // namespace

void BlockBuffer::Grow(size_t n) {
    bytes_.resize(std::max(used_ + n, Block + Slack));
}

// Only whole blocks go: of 70000 bytes waiting, 65536 are sent and 4464 move to the front, even
// when the send failed.
BlockBuffer::Sent BlockBuffer::SendBlocks(int fd) {
    const size_t whole = used_ - used_ % Block;
    const Sent sent = Send(fd, bytes_.data(), whole);
    std::memmove(bytes_.data(), bytes_.data() + whole, used_ - whole);
    used_ -= whole;
    return sent;
}

BlockBuffer::Sent BlockBuffer::Append(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // With 200000 bytes and nothing waiting, 196608 go straight from the caller's memory and
        // 3392 are copied to wait.
        if (used_ == 0 && size >= Block) {
            const size_t whole = size - size % Block;
            if (const Sent sent = Send(fd, bytes, whole); !sent.ok) return sent;
            bytes += whole;
            size -= whole;
            continue;
        }
        const size_t n = std::min(size, Block - used_);
        std::memcpy(Room(n), bytes, n);
        bytes += n;
        size -= n;
        if (const Sent sent = Took(fd, n); !sent.ok) return sent;
    }
    return {};
}

BlockBuffer::Sent BlockBuffer::Drain(int fd) {
    const Sent sent = Send(fd, bytes_.data(), used_);
    used_ = 0;
    return sent;
}

}  // namespace host
