/*
 * Checks how TranslateKeyWord turns a key word into a key code, using tables of words and expected
 * codes. No console is needed, since the word and the reader data are passed in directly. Special
 * keys have small codes, up to 209 in these tables, while a plain character comes back in the high
 * byte over a zero low byte, so the two ranges do not meet. The tables run through
 * ExpectTranslations with the US data; the last two tests change the reader data and call the
 * function themselves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "key_reader_fixture.h"
#include "ui/keyboard.h"

namespace {

using ui::KeyCode;
namespace Key = ui::Key;

struct WordCase {
    uint16_t word;
    KeyCode expected;
};

std::string Hex(uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", word);
    return text;
}

void ExpectTranslations(const std::vector<WordCase>& cases) {
    // EXPECT rather than ASSERT, so that one wrong word does not hide the rest of the table.
    for (const WordCase& c : cases)
        EXPECT_EQ(ui::TranslateKeyWord(ui_testing::UsKeyReader(), c.word), c.expected)
            << "word " << Hex(c.word);
}

class KeyTranslation : public testing::Test {};

TEST_F(KeyTranslation, SingleSpecialKeys) {
    // Different words can share a code: the same character with the key's scan code or with E0h in
    // its place, as 1C0Dh and E00Dh, which both give 9.
    ExpectTranslations({
        {0x011B, 1},
        {0x0F09, 2},
        {0x0F00, 3},
        {0x9400, 4},
        {0xA500, 5},
        {0x0E08, 6},
        {0x0E7F, 7},
        {0x0E00, 8},
        {0x1C0D, 9},
        {0xE00D, 9},
        {0x1C0A, 10},
        {0xE00A, 10},
        {0x1C00, 11},
        {0xA600, 11},
        {0x7200, 12},
        {0x0000, 13},
    });
}

TEST_F(KeyTranslation, NavigationKeysStandardAndGrey) {
    // Each key owns three codes in a row: plain, Ctrl, Alt. For Home, 4700h and 47E0h give 20,
    // 7700h and 77E0h give 21, and 9700h gives 22.
    const struct {
        const char* name;
        uint8_t plainScan, ctrlScan, altScan;
        KeyCode plain;
    } rows[] = {
        {"Ins", 0x52, 0x92, 0xA2, 14},   {"Del", 0x53, 0x93, 0xA3, 17},  {"Home", 0x47, 0x77, 0x97, 20},
        {"End", 0x4F, 0x75, 0x9F, 23},   {"PgUp", 0x49, 0x84, 0x99, 26}, {"PgDn", 0x51, 0x76, 0xA1, 29},
        {"Up", 0x48, 0x8D, 0x98, 32},    {"Down", 0x50, 0x91, 0xA0, 35}, {"Left", 0x4B, 0x73, 0x9B, 38},
        {"Right", 0x4D, 0x74, 0x9D, 41},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ExpectTranslations({
            {static_cast<uint16_t>(r.plainScan << 8), r.plain},
            {static_cast<uint16_t>(r.plainScan << 8 | 0xE0), r.plain},
            {static_cast<uint16_t>(r.ctrlScan << 8), static_cast<KeyCode>(r.plain + 1)},
            {static_cast<uint16_t>(r.ctrlScan << 8 | 0xE0), static_cast<KeyCode>(r.plain + 1)},
            {static_cast<uint16_t>(r.altScan << 8), static_cast<KeyCode>(r.plain + 2)},
            {static_cast<uint16_t>(r.altScan << 8 | 0xE0), Key::Unmapped},  // Alt forms never come grey
        });
    }
}

TEST_F(KeyTranslation, FunctionKeysInFourForms) {
    // Each form takes twelve codes in a row, but its scan codes lie in two runs, so F11 and F12
    // have rows of their own. F12 is 110 + 86h - 85h = 111, and the next form starts at 112.
    const struct {
        const char* name;
        uint8_t firstScan, lastScan;
        KeyCode first;
    } runs[] = {
        {"F1-F10", 0x3B, 0x44, 100},       {"F11-F12", 0x85, 0x86, 110},
        {"Shift F1-F10", 0x54, 0x5D, 112}, {"Shift F11-F12", 0x87, 0x88, 122},
        {"Alt F1-F10", 0x68, 0x71, 124},   {"Alt F11-F12", 0x8B, 0x8C, 134},
        {"Ctrl F1-F10", 0x5E, 0x67, 136},  {"Ctrl F11-F12", 0x89, 0x8A, 146},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        for (int scan = r.firstScan; scan <= r.lastScan; ++scan)
            ExpectTranslations(
                {{static_cast<uint16_t>(scan << 8), static_cast<KeyCode>(r.first + scan - r.firstScan)}});
    }
}

// The US letter keys by scan code, A to Z.
constexpr uint8_t LetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

TEST_F(KeyTranslation, AltAndCtrlLetters) {
    for (int place = 0; place < 26; ++place) {
        SCOPED_TRACE(std::string(1, static_cast<char>('A' + place)));
        const auto scan = static_cast<uint16_t>(LetterScans[place] << 8);
        // Alt+letter has a zero low byte, Ctrl+letter the letter's number from 1 to 26. For C, at
        // place 2, 2E00h gives 150 and 2E03h gives 176.
        ExpectTranslations({
            {scan, static_cast<KeyCode>(148 + place)},
            {static_cast<uint16_t>(scan | (place + 1)), static_cast<KeyCode>(174 + place)},
        });
    }
    ExpectTranslations({{0x2E03, Key::CtrlC}, {0x320D, 186}, {0x2308, 181}, {0x1709, 182}, {0x2C1A, 199}});
}

TEST_F(KeyTranslation, CtrlLetterNeedsItsOwnScanCode) {
    // The letter table starts at scan code 10h, so 1Ah and 27h fall on places 10 and 23, both
    // blank. A control character that does not belong to the letter at its scan code is translated
    // as a plain character.
    ExpectTranslations({
        {0x1E02, 0x0200},  // Ctrl+B's character on the A key is a plain character
        {0x2803, 0x0300},
        {0x1A00, Key::Unmapped},  // Alt+[ lies in the table's blanks
        {0x2700, Key::Unmapped},
    });
}

TEST_F(KeyTranslation, AltDigits) {
    // Alt+0 has the scan code after Alt+9 but the first code of the run, so it cannot be part of
    // the loop, which takes 7800h to 201 and 8000h to 209.
    ExpectTranslations({{0x8100, 200}});
    for (int digit = 1; digit <= 9; ++digit)
        ExpectTranslations({{static_cast<uint16_t>((0x77 + digit) << 8), static_cast<KeyCode>(200 + digit)}});
}

TEST_F(KeyTranslation, CharactersAndOddWords) {
    // E0h has a different effect in each byte: as the scan code it lets the character through
    // (E02Fh gives 2F00h), as the character under scan code 0 it gives no key.
    ExpectTranslations({
        {0x1E61, 0x6100},         // a
        {0x1E41, 0x4100},         // A
        {0x3920, 0x2000},         // blank
        {0x532C, 0x2E00},         // keypad comma read as a full stop
        {0x532E, 0x2E00},         // keypad full stop
        {0x0300, Key::Unmapped},  // Ctrl+2
        {0x0082, 0x8200},         // typed with Alt and the keypad
        {0x00E0, Key::Unmapped},  // ... except the character E0h
        {0xE02F, 0x2F00},         // grey /
        {0x0100, Key::Unmapped},  // Alt+Esc
        {0x4C00, Key::Unmapped},  // keypad 5
        {0x4CE0, Key::Unmapped},
    });
}

TEST(KeyTranslationData, KeypadCommaStaysWhenSwitchedOff) {
    const base::KeyReaderData reader = ui_testing::UsKeyReader(false);
    // The switch affects the comma alone; the full stop from the same scan code is the same either
    // way.
    EXPECT_EQ(ui::TranslateKeyWord(reader, 0x532C), 0x2C00);
    EXPECT_EQ(ui::TranslateKeyWord(reader, 0x532E), 0x2E00);
}

TEST(KeyTranslationData, LettersFollowTheTable) {
    const base::KeyReaderData reader = ui_testing::UsKeyReader(true, "QWERTZUIOP    ASDFGHJKL     YXCVBNM");
    EXPECT_EQ(ui::TranslateKeyWord(reader, 0x1500), Key::AltA + 25);   // Z where the US layout has Y
    EXPECT_EQ(ui::TranslateKeyWord(reader, 0x2C00), Key::AltA + 24);   // Y
    EXPECT_EQ(ui::TranslateKeyWord(reader, 0x151A), Key::CtrlA + 25);  // Ctrl+Z
    // Scan code 2Ch now holds Y, whose control character is 19h. 1Ah no longer matches it, so the
    // word is translated as a plain character instead of Ctrl+Z.
    EXPECT_EQ(ui::TranslateKeyWord(reader, 0x2C1A), 0x1A00);
}

}  // namespace
