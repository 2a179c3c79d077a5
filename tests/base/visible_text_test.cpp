// SPDX-License-Identifier: MIT
// The one form of text from outside: every byte that could act on a terminal or forge a line
// is escaped, and every escaped form reads back one way (a raw byte 85h and U+0085 differ, a
// backslash cannot fake an escape); valid UTF-8 text stays as it is.
#include "base/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleHost, EscapesWhatCouldActAndKeepsValidText) {
    const struct {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"plain", "/bbs/ra/MESSAGES.RA", "/bbs/ra/MESSAGES.RA"},
        {"ESC and a CSI sequence", "a\x1B[31mb", "a\\u001B[31mb"},
        {"OSC to set a title, ended by BEL", "\x1B]2;owned\x07", "\\u001B]2;owned\\u0007"},
        {"a line end", "one\ntwo\r", "one\\u000Atwo\\u000D"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\u0000b\\u007F"},
        {"a lone 9Bh (an 8-bit CSI)",
         "a\x9B"
         "31m",
         "a\\x9B31m"},
        {"the C1 controls as UTF-8", "\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F", "\\u0080\\u0085\\u009B\\u009F"},
        {"U+00A0 is no control", "\xC2\xA0", "\xC2\xA0"},
        {"a lone lead byte", "a\xE2z", "a\\xE2z"},
        {"a sequence cut short at the end", "a\xE2\x82", "a\\xE2\\x82"},
        {"a stray continuation byte", "\x80", "\\x80"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"valid two, three and four bytes", "\xC3\xA9\xE2\x96\xA0\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x96\xA0\xF0\x9F\x98\x80"},
        {"a backslash", "C:\\BBS", "C:\\\\BBS"},
        {"a backslash that would fake an escape", "\\x1B", "\\\\x1B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base::VisibleHost(c.text), c.shown);
    }
    // The raw byte and the code point read differently.
    EXPECT_NE(base::VisibleHost("\x85"), base::VisibleHost("\xC2\x85"));
}

TEST(VisibleHost, NoShownTextHoldsAControlOrAByteOutsideUtf8) {
    // Every byte value alone and after every lead byte.
    for (int first = 0; first < 256; ++first) {
        for (int second : {-1, 0x1B, 0x80, 0x85, 0x9B, 0xA0, 0xBF, 0xC2}) {
            std::string text(1, static_cast<char>(first));
            if (second >= 0) text += static_cast<char>(second);
            const std::string shown = base::VisibleHost(text);
            for (size_t i = 0; i < shown.size(); ++i) {
                const auto c = static_cast<uint8_t>(shown[i]);
                ASSERT_FALSE(c < 0x20 || c == 0x7F) << first << " " << second;
                if (c == 0xC2) {
                    ASSERT_GE(static_cast<uint8_t>(shown[i + 1]), 0xA0) << first << " " << second;
                }
            }
            // What is shown is valid UTF-8: shown once more, it stays the same but for the
            // backslashes of the escapes.
            std::string unescaped = base::VisibleHost(shown);
            std::string doubled;
            for (char ch : shown)
                doubled += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
            ASSERT_EQ(unescaped, doubled) << first << " " << second;
        }
    }
}

}  // namespace
