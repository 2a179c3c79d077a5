#pragma once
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
// The same for a line that a console hands on whole: null, and out's bytes undefined, when
// the text holds a character that a console acts on instead of showing it.
char* Cp437LineToUtf8(std::string_view text, char* out);
// The characters that keep their control meaning when written to a console: CR, LF, BS, BEL.
constexpr bool IsConsoleControl(uint8_t c) {
    return c <= '\r' && (c == '\r' || c == '\n' || c == '\b' || c == '\a');
}
// No glyph takes more than three bytes; one spare for the four-byte copy of the last one.
constexpr size_t Utf8Room(size_t cp437Bytes) {
    return 3 * cp437Bytes + 1;
}

}  // namespace host
