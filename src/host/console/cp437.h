#pragma once
// SPDX-License-Identifier: MIT
// Code page 437, the PC's character set, to and from Unicode.

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The glyph the PC showed for a byte (01h-1Fh and 7Fh as symbols, NUL as a blank).
char32_t Cp437Glyph(uint8_t c);
// The byte for a code point, or -1 when code page 437 has none. U+0020 gives 20h.
int Cp437FromUnicode(char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);
// A code page 437 text as UTF-8, every byte by its glyph.
void AppendCp437AsUtf8(std::string& out, std::string_view text);
// The same into out, which has Utf8Room(text.size()) bytes; returns the end of what it wrote.
char* Cp437ToUtf8(std::string_view text, char* out);
// No glyph takes more than three bytes; one spare for the four-byte copy of the last one.
constexpr size_t Utf8Room(size_t cp437Bytes) {
    return 3 * cp437Bytes + 1;
}

}  // namespace host
