// The UTF-8 of code page 437 texts, made sixteen or eight bytes at a time, against the same
// text converted one byte at a time through the glyph table: every byte value at every place
// of texts of each length around the word sizes, in a run of ASCII and among high bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console/cp437.h"

namespace {

std::string ByteByByte(const std::string& text) {
    std::string out;
    for (char c : text)
        host::AppendUtf8(out, host::Cp437Glyph(static_cast<uint8_t>(c)));
    return out;
}

bool HasConsoleControl(const std::string& text) {
    for (char c : text)
        if (host::IsConsoleControl(static_cast<uint8_t>(c))) return true;
    return false;
}

TEST(Cp437Utf8, EveryByteAtEveryPlaceOfEveryLengthAroundTheWords) {
    const std::string bases[] = {
        "The quick brown fox jumps over the lazy dog",  // a run of ASCII
        std::string("\xB3\xC4\xFE\x80\xFF\x7F ab\0cd\x01\x1F", 14) + "\xDB\xB0\xB1\xB2 ~ \xE1\xE2\xE3",
    };
    for (const std::string& base : bases) {
        for (size_t length = 1; length <= 40; ++length) {
            for (size_t at = 0; at < length; ++at) {
                for (int b = 0; b < 256; ++b) {
                    std::string text;
                    for (size_t i = 0; i < length; ++i)
                        text += base[i % base.size()];
                    text[at] = static_cast<char>(b);
                    const std::string expected = ByteByByte(text);
                    // Exactly the room asked for, on the heap, where a write past it shows.
                    std::vector<char> out(host::Utf8Room(text.size()));
                    char* end = host::Cp437ToUtf8(text, out.data());
                    ASSERT_EQ(std::string(out.data(), end), expected)
                        << "length " << length << ", byte " << b << " at " << at;
                    std::vector<char> line(host::Utf8Room(text.size()));
                    char* lineEnd = host::Cp437LineToUtf8(text, line.data());
                    if (HasConsoleControl(text)) {
                        ASSERT_EQ(lineEnd, nullptr) << "length " << length << ", byte " << b << " at " << at;
                    } else {
                        ASSERT_NE(lineEnd, nullptr) << "length " << length << ", byte " << b << " at " << at;
                        ASSERT_EQ(std::string(line.data(), lineEnd), expected)
                            << "length " << length << ", byte " << b << " at " << at;
                    }
                }
            }
        }
    }
}

}  // namespace
