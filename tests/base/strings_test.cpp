// SPDX-License-Identifier: MIT
#include "base/strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The operation is a std::function so that functions with different parameters, such as the
// one-byte LowCaseChar, fit the same table through a lambda.
struct TextCase {
    const char* what;
    std::function<std::string(const std::string&)> op;
    std::string input;
    std::string expected;
};

// Taking ints lets a case write 0x91 in braces; as a char list that would be a narrowing error
// wherever char is signed.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

TEST(Strings, TableOfCases) {
    const auto upper = [](const std::string& s) { return base::UpperCase(s); };
    const auto capitalize = [](const std::string& s) { return base::CapitalizeWords(s); };
    const auto backslash = [](const std::string& s) { return base::AddBackslash(s); };
    // Only the first byte is converted. The cast to uint8_t makes 80h arrive as 128 and not as a
    // negative number.
    const auto lowChar = [](const std::string& s) {
        return std::string(1, static_cast<char>(base::LowCaseChar(static_cast<uint8_t>(s[0]))));
    };
    const std::string long255(255, 'a');
    // Any character that is not a letter starts a new word for CapitalizeWords, hence "It'S" and
    // "2Nd"; the other letters become small. AddBackslash does not count "/" as a separator, gives
    // an empty string its backslash, and returns a text of 255 characters unchanged.
    const TextCase cases[] = {
        {"upper ascii", upper, "/c", "/C"},
        {"upper accented", upper, Bytes({0x91, 0x9B, 0x86}), Bytes({0x92, 0x9D, 0x8F})},
        {"upper leaves others", upper, Bytes({0x31, 0x2D, 0xE1}), Bytes({0x31, 0x2D, 0xE1})},
        {"lower C cedilla", lowChar, Bytes({0x80}), Bytes({0x87})},
        {"lower U umlaut", lowChar, Bytes({0x9A}), Bytes({0x81})},
        {"capitalize words", capitalize, "FIDO NEWS", "Fido News"},
        {"capitalize after hyphen", capitalize, "fido-net", "Fido-Net"},
        {"capitalize after apostrophe", capitalize, "it's", "It'S"},
        {"capitalize after digit", capitalize, "2nd area", "2Nd Area"},
        {"capitalize accented", capitalize, Bytes({0x91, 'r', 0x9B}), Bytes({0x92, 'r', 0x9B})},
        {"capitalize empty", capitalize, "", ""},
        {"backslash added", backslash, "C:\\BBS", "C:\\BBS\\"},
        {"backslash kept", backslash, "C:\\BBS\\", "C:\\BBS\\"},
        {"only backslash counts", backslash, "C:/BBS/", "C:/BBS/\\"},
        {"backslash of empty", backslash, "", "\\"},
        {"backslash does not fit", backslash, long255, long255},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.op(c.input), c.expected) << c.what;
}

TEST(Strings, CenterTextOnColumn40) {
    // The blanks are (78 - length) / 2 rounded down and not below zero: 48 gives 15, 47 gives 15.5
    // and so 15 too, 3 gives 37, and 100 gives none, with the text left uncut.
    const struct { size_t length, blanks; } cases[] = {{48, 15}, {47, 15}, {3, 37}, {0, 39}, {100, 0}};
    for (const auto& c : cases) {
        const std::string text(c.length, 'x');
        EXPECT_EQ(base::CenterText(text, 40), std::string(c.blanks, ' ') + text) << c.length;
    }
}

}  // namespace
