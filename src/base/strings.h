#pragma once
// SPDX-License-Identifier: MIT
// Text routines shared by the program. Texts are code page 437 bytes held in std::string,
// at most 255 characters, as the counted strings of the record formats hold them; every
// routine works on a copy.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

constexpr size_t MaxText = 255;

// Every byte's upper and lower case, a table of 256 each.
extern const std::array<uint8_t, 256> UpCaseBytes, LowCaseBytes;

// "a"-"z" and the nine accented lower-case letters of the case table to upper case.
inline uint8_t UpCaseChar(uint8_t c) {
    return UpCaseBytes[c];
}
inline uint8_t LowCaseChar(uint8_t c) {
    return LowCaseBytes[c];
}
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Lower case, with the first letter of every word (after a character that is not a letter)
// in upper case.
std::string CapitalizeWords(std::string_view text);
// The text preceded by enough blanks to centre it on the 1-based column.
std::string CenterText(std::string_view text, uint8_t column);
// The path with one backslash appended unless it ends in one; cut to 255 characters.
std::string AddBackslash(std::string_view path);

// Ascending numbers as ranges: "1-3, 7, 9-12"; with name, each end as it names it ("A-C, G").
std::string NumberRanges(const std::vector<int>& numbers);
std::string NumberRanges(const std::vector<int>& numbers, std::string (*name)(int));

}  // namespace base
