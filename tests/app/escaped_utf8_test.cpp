// SPDX-License-Identifier: MIT
// The escaping of host texts for the JSON report: valid UTF-8 stays as it is, every byte
// outside it, every control and every backslash is escaped, so the text is valid UTF-8 that
// no terminal acts on and that names the original bytes.
#include <gtest/gtest.h>

#include <string>

#include "app/visible_text.h"

namespace {

TEST(EscapedUtf8, KeepsValidTextAndEscapesTheRest) {
    const struct {
        const char* what;
        std::string in, out;
        bool escaped;
    } cases[] = {
        {"plain ASCII", "/bbs/MESSAGES.RA", "/bbs/MESSAGES.RA", false},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", false},
        {"a lone byte of code page 437", "b\x8E", "b\\x8E", true},
        {"a cut sequence at the end", "a\xE2\x82", "a\\xE2\\x82", true},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF", true},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", true},
        {"C0 controls and DEL", "\x1B[2J\x07\x7F", "\\u001B[2J\\u0007\\u007F", true},
        {"a C1 control", "x\xC2\x9By", "x\\u009By", true},
        {"the first character after C1", "\xC2\xA0", "\xC2\xA0", false},
        {"a backslash", "a\\x41", "a\\\\x41", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "<";
        EXPECT_EQ(app::AppendEscapedUtf8(out, c.in), c.escaped);
        EXPECT_EQ(out, "<" + c.out);
    }
}

}  // namespace
