#pragma once
// Tests of eight bytes at once, for the scans over the long texts of a large run's log.
// Each answers whether some byte (or every byte) of the word qualifies; the answer is exact,
// whatever the byte order.

#include <bit>
#include <cstdint>
#include <cstring>

namespace host {

// The eight bytes at p, as one word.
inline uint64_t LoadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The same with the first byte in the lowest byte of the word, whatever the host's byte
// order: the lowest marked byte of a test is then the first such byte of the text.
inline uint64_t LoadLeWord(const char* p) {
    uint64_t word = LoadWord(p);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}
inline void StoreLeWord(char* p, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, sizeof word);
}

constexpr uint64_t EachByte(uint8_t b) {
    return 0x0101010101010101ull * b;
}

// Some byte is below n (n at most 80h).
constexpr bool AnyByteBelow(uint64_t word, uint8_t n) {
    return ((word - EachByte(n)) & ~word & EachByte(0x80)) != 0;
}

// Some byte is b.
constexpr bool AnyByteIs(uint64_t word, uint8_t b) {
    return AnyByteBelow(word ^ EachByte(b), 1);
}

// The high bit of each byte that is zero (80h there, 0 elsewhere).
constexpr uint64_t ZeroBytes(uint64_t word) {
    return ~(((word & EachByte(0x7F)) + EachByte(0x7F)) | word) & EachByte(0x80);
}

// The high bit of each byte that is not printable ASCII (below 20h, or 7Fh and up). Exact up
// to the lowest such byte; above it a borrow or a carry may mark more.
constexpr uint64_t NotPrintableAscii(uint64_t word) {
    return (((word - EachByte(0x20)) & ~word) | word | (word + EachByte(1))) & EachByte(0x80);
}

}  // namespace host
