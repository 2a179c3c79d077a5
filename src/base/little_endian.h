#pragma once
// SPDX-License-Identifier: MIT
// Little-endian numbers and counted strings as they lie in the record formats. Bytes on disk
// are never read through pointer casts: records are arrays of these byte-exact fields,
// copied with memcpy, so any alignment and any host byte order work.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace base {

inline uint16_t LoadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 16-bit word, least significant byte first.
struct LeWord {
    uint8_t bytes[2];
    uint16_t Get() const { return LoadLe16(bytes); }
    void Set(uint16_t v) { StoreLe16(bytes, v); }
};
static_assert(sizeof(LeWord) == 2);

// A text of at most N characters: a length byte, then N character bytes; the bytes past the
// length are not significant.
template <size_t N>
struct CountedString {
    uint8_t length;
    uint8_t text[N];

    std::string Get() const {
        return std::string(reinterpret_cast<const char*>(text), length <= N ? length : N);
    }
    // Stores the text cut to N characters; the bytes past it keep what they held.
    void Set(std::string_view value) {
        const size_t n = value.size() < N ? value.size() : N;
        std::memcpy(text, value.data(), n);
        length = static_cast<uint8_t>(n);
    }
};
static_assert(sizeof(CountedString<40>) == 41);

}  // namespace base
