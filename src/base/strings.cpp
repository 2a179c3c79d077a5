// SPDX-License-Identifier: MIT
#include "base/strings.h"

#include <array>

namespace base {
namespace {

// Case conversion, centring, path and number-list helpers for code page 437 text. The pairs of
// CaseTable feed both look-up tables and the letter test, so that the three agree on what a letter
// is. Texts are cut to MaxText bytes on the way; the number lists are not.
struct CasePair {
    uint8_t lower, upper;
};

// The accented letters that the case routines convert (code page 865 names; 9Bh and 9Dh
// are o and O with a stroke there).
constexpr std::array<CasePair, 9> CaseTable = {{
    {0x81, 0x9A},
    {0x82, 0x90},
    {0x84, 0x8E},
    {0x86, 0x8F},
    {0x87, 0x80},
    {0x91, 0x92},
    {0x94, 0x99},
    {0x9B, 0x9D},
    {0xA4, 0xA5},
}};

// Accepts both cases, so CapitalizeWords may test a byte that it has already raised.
bool InLetterSet(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    for (const CasePair& pair : CaseTable) {
        if (c == pair.lower || c == pair.upper) return true;
    }
    return false;
}

std::string Cut(std::string text) {
    if (text.size() > MaxText) text.resize(MaxText);
    return text;
}

}  // namespace

// Every byte's upper (or lower) case, made from the case table: one look-up a byte.
const std::array<uint8_t, 256> UpCaseBytes = [] {
    std::array<uint8_t, 256> up{};
    for (int c = 0; c < 256; ++c)
        up[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const CasePair& pair : CaseTable)
        up[pair.lower] = pair.upper;
    return up;
}();

// Reads the same pairs the other way round, so a pair added to CaseTable takes effect in both
// directions.
const std::array<uint8_t, 256> LowCaseBytes = [] {
    std::array<uint8_t, 256> low{};
    for (int c = 0; c < 256; ++c)
        low[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const CasePair& pair : CaseTable)
        low[pair.upper] = pair.lower;
    return low;
}();

std::string UpperCase(std::string_view text) {
    std::string out = Cut(std::string(text));
    for (char& c : out)
        c = static_cast<char>(UpCaseChar(static_cast<uint8_t>(c)));
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out = Cut(std::string(text));
    for (char& c : out)
        c = static_cast<char>(LowCaseChar(static_cast<uint8_t>(c)));
    return out;
}

std::string CapitalizeWords(std::string_view text) {
    std::string out = LowerCase(text);
    for (size_t i = 0; i < out.size(); ++i) {
        // Anything outside the letter set starts a new word, digits and apostrophes included: "2ND
        // DON'T" becomes "2Nd Don'T".
        if (i == 0 || !InLetterSet(static_cast<uint8_t>(out[i - 1]))) {
            out[i] = static_cast<char>(UpCaseChar(static_cast<uint8_t>(out[i])));
        }
    }
    return out;
}

std::string CenterText(std::string_view text, uint8_t column) {
    std::string out = Cut(std::string(text));
    const size_t length = out.size();
    const size_t half = (length + 1) / 2;
    // The width of blanks and text together. Four characters at column 40 give 40 - 1 - 2 + 4 =
    // 41, so 37 blanks go in front and the text fills columns 38 to 41. A text already that wide
    // gets none.
    const auto target = static_cast<uint8_t>(column - 1 - half + length);
    if (out.size() < target) out.insert(0, target - out.size(), ' ');
    return out;
}

std::string AddBackslash(std::string_view path) {
    std::string out(path);
    // The test for empty comes first because back() needs a character; an empty path becomes a
    // lone backslash.
    if (out.empty() || out.back() != '\\') out += '\\';
    return Cut(out);
}

std::string NumberRanges(const std::vector<int>& numbers, std::string (*name)(int)) {
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        // Moves j to the last number of an unbroken run: 1, 2, 3, 7 gives "1-3, 7". A repeated
        // number breaks the run and is listed again.
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (!text.empty()) text += ", ";
        text += name(numbers[i]);
        if (j > i) text += "-" + name(numbers[j]);
        i = j + 1;
    }
    return text;
}

std::string NumberRanges(const std::vector<int>& numbers) {
    return NumberRanges(numbers, [](int n) { return std::to_string(n); });
}

}  // namespace base
