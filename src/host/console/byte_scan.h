#pragma once
// SPDX-License-Identifier: MIT
// Tests of eight bytes at once, for the scans over the long texts of a large run's log.
// Each answers whether some byte (or every byte) of the word qualifies; the answer is exact,
// whatever the byte order.

#include <cstdint>
#include <cstring>

namespace host {

// The eight bytes at p, as one word.
inline uint64_t LoadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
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

// Every byte is printable ASCII, 20h to 7Eh.
constexpr bool AllPrintableAscii(uint64_t word) {
    return !AnyByteBelow(word, 0x20) && ((word | (word + EachByte(1))) & EachByte(0x80)) == 0;
}

}  // namespace host
