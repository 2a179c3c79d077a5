#pragma once
// SPDX-License-Identifier: MIT
// The small entries that the setup screens and the group access editor share: the Y/N
// prompt, the security level entry, the flag byte entry and the flag text.
//
// A flag text is 8 characters, position i (1 to 8) standing for flag i, bit i - 1 of the
// byte: "x" for a set flag, "-" for a clear one. On input "X" or "x" set a flag and any
// other character clears it.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace setup {

// Written above a flag entry so that each digit stands over its flag.
constexpr std::string_view FlagRuler = "12345678";

// Bit n of value is set.
bool TestBit(uint8_t value, uint8_t n);
// 2 to the power n.
uint8_t PowerOfTwo(uint8_t n);
// "x" for each set bit, "-" for each clear one, bit 0 first.
std::string FlagsToText(uint8_t value);
// The byte of a flag text: a short text counts as clear in its missing positions.
uint8_t TextToFlags(std::string_view text);

// "(Y/n) : " or "(y/N) : " at the cursor, then Enter, Y or N: 1 yes, 0 no, Enter the
// default (not 0 is yes). The answer is echoed and the line ended; other keys are ignored.
uint8_t AskYesNo(const ui::Toolkit& toolkit, uint8_t defaultAnswer);

// The text a level is edited as: signed decimal, and of a level below -9999, which the
// 5-character field cannot hold, its rightmost five characters.
std::string LevelText(int16_t level);
// A typed level: blanks first, then an optional sign, then decimal digits or "$" and
// hexadecimal digits, to the end; anything else is 0. The low 16 bits of the number.
int16_t TextToLevel(std::string_view text);
// Edits a level in a 5-character field; a field left as shown keeps the level.
int16_t EnterNumber(const ui::Toolkit& toolkit, uint8_t column, uint8_t row, const std::string& label,
                    int16_t value);
// Edits a flag byte as its flag text in an 8-character field.
uint8_t EnterFlags(const ui::Toolkit& toolkit, uint8_t column, uint8_t row, const std::string& label,
                   uint8_t value);

}  // namespace setup
