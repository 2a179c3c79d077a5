#pragma once
// SPDX-License-Identifier: MIT
// The words of the key scripts that the tests push into a headless console: PC BIOS key
// words (scan code high, character low) for a US layout, typed text, and sequences of them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace key_script {

namespace Word {
constexpr uint16_t Enter = 0x1C0D, CtrlEnter = 0x1C0A, Esc = 0x011B, Tab = 0x0F09, Backspace = 0x0E08;
constexpr uint16_t Left = 0x4B00, Right = 0x4D00, Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100,
                   Ins = 0x5200, Del = 0x5300;
constexpr uint16_t F1 = 0x3B00, ShiftF6 = 0x5900, AltD = 0x2000, AltW = 0x1100, CtrlW = 0x1117;
// Ctrl+Break, as the keyboard service gave it.
constexpr uint16_t Break = 0x0000;
// Ctrl with a letter or a bracket: the control character with the key's own scan code.
constexpr uint16_t CtrlH = 0x2308, CtrlM = 0x320D, CtrlBracket = 0x1A1B;
}  // namespace Word

using Keys = std::vector<uint16_t>;

// The words of typed text: each character with scan code 0, since what reads them (the field
// editor, the setup entries) looks only at the character.
inline Keys Typed(std::string_view text) {
    Keys keys;
    for (char c : text)
        keys.push_back(static_cast<uint8_t>(c));
    return keys;
}

inline Keys Times(uint16_t word, int n) {
    return Keys(static_cast<size_t>(n), word);
}

inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace key_script
