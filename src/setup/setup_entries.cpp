// SPDX-License-Identifier: MIT
#include "setup/setup_entries.h"

#include <cstdint>
#include <optional>
#include <string>

#include "host/console/text_console.h"
#include "ui/field_editor.h"
#include "ui/keyboard.h"

namespace setup {
namespace {

// Turns security levels and flag bytes into editable text and back, and asks the yes/no question.
// EnterNumber and EnterFlags each make a text from the value, let ui::EditField change it and read
// the result. Reading reports no errors: a malformed level becomes 0 and an unknown flag character
// a clear flag.
constexpr uint8_t LevelLength = 5;
constexpr uint8_t FlagsLength = 8;
constexpr char Enter = '\r';

// Digits of the given base to the end of the text; nothing when there are none or the
// number leaves the signed 32-bit range.
std::optional<int64_t> Digits(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    int64_t n = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        n = n * base + digit;
        // Checked after each digit, so n stays far below the 64-bit limit however long the text
        // is. The bound lets $FFFFFFFF through; TextToLevel holds decimals to the signed range
        // itself.
        if (n > 0xFFFFFFFFLL) return std::nullopt;
    }
    return n;
}

}  // namespace

bool TestBit(uint8_t value, uint8_t n) {
    return (value & PowerOfTwo(n)) != 0;
}

uint8_t PowerOfTwo(uint8_t n) {
    return static_cast<uint8_t>(1u << n);
}

std::string FlagsToText(uint8_t value) {
    std::string text;
    for (uint8_t i = 0; i < 8; ++i)
        text += TestBit(value, i) ? 'x' : '-';
    return text;
}

uint8_t TextToFlags(std::string_view text) {
    uint8_t value = 0;
    for (uint8_t i = 0; i < 8 && i < text.size(); ++i) {
        // Each bit is added at most once, so the sum cannot carry: "x-x" gives 1 + 4 = 5.
        if (text[i] == 'X' || text[i] == 'x') value = static_cast<uint8_t>(value + PowerOfTwo(i));
    }
    return value;
}

uint8_t AskYesNo(const ui::Toolkit& toolkit, uint8_t defaultAnswer) {
    host::TextConsole& con = toolkit.Console();
    con.Write(defaultAnswer != 0 ? "(Y/n) : " : "(y/N) : ");
    for (;;) {
        const char c = ui::ReadConsoleKey(toolkit);
        if (c == 0) {
            // An extended key: its scan code is no answer, whatever character it equals.
            ui::ReadConsoleKey(toolkit);
            continue;
        }
        if (c != Enter && c != 'Y' && c != 'y' && c != 'N' && c != 'n') continue;
        con.Write(std::string_view(&c, 1));
        con.WriteLn();
        if (c == Enter) return defaultAnswer;
        return (c == 'Y' || c == 'y') ? 1 : 0;
    }
}

std::string LevelText(int16_t level) {
    const std::string text = std::to_string(level);
    // -12345 becomes "12345" and loses its sign, so this text alone does not give the level back.
    return text.size() > LevelLength ? text.substr(text.size() - LevelLength) : text;
}

int16_t TextToLevel(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    // Blanks alone, a lone sign or a bare "$" leave no digits, which gives level 0.
    const std::optional<int64_t> n = Digits(text.substr(hex ? i + 1 : i), hex ? 16 : 10);
    if (!n) return 0;
    const int64_t signedValue = negative ? -*n : *n;
    // Only decimals are held to the signed 32-bit range; $FFFFFFFF passes and gives -1.
    if (!hex && (signedValue > INT32_MAX || signedValue < INT32_MIN)) return 0;
    // Larger numbers wrap to 16 bits: 65535 becomes -1 and 70000 becomes 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(signedValue & 0xFFFF));
}

int16_t EnterNumber(const ui::Toolkit& toolkit, uint8_t column, uint8_t row, const std::string& label,
                    int16_t value) {
    const std::string shown = LevelText(value);
    std::string text = shown;
    ui::EditField(toolkit, column, row, LevelLength, label, text);
    // An unchanged text is not parsed, because a level of -12345, shown as 12345, would come back
    // positive.
    return text == shown ? value : TextToLevel(text);
}

uint8_t EnterFlags(const ui::Toolkit& toolkit, uint8_t column, uint8_t row, const std::string& label,
                   uint8_t value) {
    std::string text = FlagsToText(value);
    ui::EditField(toolkit, column, row, FlagsLength, label, text);
    return TextToFlags(text);
}

}  // namespace setup
