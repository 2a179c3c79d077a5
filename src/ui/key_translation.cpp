// The translation of BIOS key words into KeyCodes. A word is decided by its low byte: 0 is an
// extended key named by its scan code alone, E0h a grey cursor key of the enhanced keyboard,
// anything else a character (with a few exact words that are special keys). The tables hold
// the scan codes as the PC keyboard service reported them.

#include <array>
#include <cstdint>

#include "ui/keyboard.h"

namespace ui {
namespace {

struct NavigationKey {
    uint8_t plainScan, ctrlScan, altScan;
    KeyCode plain;  // Ctrl is plain + 1, Alt plain + 2
};
constexpr std::array<NavigationKey, 10> NavigationKeys{{
    {0x52, 0x92, 0xA2, Key::Ins},
    {0x53, 0x93, 0xA3, Key::Del},
    {0x47, 0x77, 0x97, Key::Home},
    {0x4F, 0x75, 0x9F, Key::End},
    {0x49, 0x84, 0x99, Key::PgUp},
    {0x51, 0x76, 0xA1, Key::PgDn},
    {0x48, 0x8D, 0x98, Key::Up},
    {0x50, 0x91, 0xA0, Key::Down},
    {0x4B, 0x73, 0x9B, Key::Left},
    {0x4D, 0x74, 0x9D, Key::Right},
}};

// A run of consecutive scan codes numbered from first on.
struct ScanRun {
    uint8_t firstScan, lastScan;
    KeyCode first;
};
constexpr std::array<ScanRun, 10> ScanRuns{{
    {0x3B, 0x44, Key::F1},
    {0x85, 0x86, Key::F1 + 10},
    {0x54, 0x5D, Key::ShiftF1},
    {0x87, 0x88, Key::ShiftF1 + 10},
    {0x68, 0x71, Key::AltF1},
    {0x8B, 0x8C, Key::AltF1 + 10},
    {0x5E, 0x67, Key::CtrlF1},
    {0x89, 0x8A, Key::CtrlF1 + 10},
    {0x78, 0x80, Key::Alt1},
    {0x81, 0x81, Key::Alt0},
}};

// Extended keys of one scan code each.
struct SingleKey {
    uint8_t scan;
    KeyCode code;
};
constexpr std::array<SingleKey, 8> SingleExtendedKeys{{
    {0x00, Key::Break},
    {0x0F, Key::ShiftTab},
    {0x94, Key::CtrlTab},
    {0xA5, Key::AltTab},
    {0x0E, Key::AltBackspace},
    {0x1C, Key::AltEnter},
    {0xA6, Key::AltEnter},
    {0x72, Key::CtrlPrtSc},
}};

// Special keys that come with a character.
struct WordKey {
    uint16_t word;
    KeyCode code;
};
constexpr std::array<WordKey, 5> CharacterWordKeys{{
    {0x011B, Key::Esc},
    {0x0E08, Key::Backspace},
    {0x0F09, Key::Tab},
    {0x1C0D, Key::Enter},
    {0x0E7F, Key::CtrlBackspace},
}};
constexpr uint16_t CtrlEnterWord = 0x1C0A, KeypadCommaWord = 0x532C;
constexpr uint8_t GreyLow = 0xE0, GreyHigh = 0xE0;

bool IsLetterScan(uint8_t scan) {
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32);
}

// The letter's place in the alphabet counted from 0, or -1 for a scan code without a letter.
int LetterPlace(const base::KeyReaderData& reader, uint8_t scan) {
    if (!IsLetterScan(scan)) return -1;
    const char letter = reader.AltLetterTable[scan - 0x10];
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

KeyCode CharacterCode(uint8_t ch) {
    return static_cast<KeyCode>(ch << 8);
}

KeyCode TranslateExtended(const base::KeyReaderData& reader, uint8_t scan) {
    for (const SingleKey& key : SingleExtendedKeys)
        if (key.scan == scan) return key.code;
    for (const NavigationKey& key : NavigationKeys) {
        if (key.plainScan == scan) return key.plain;
        if (key.ctrlScan == scan) return static_cast<KeyCode>(key.plain + 1);
        if (key.altScan == scan) return static_cast<KeyCode>(key.plain + 2);
    }
    for (const ScanRun& run : ScanRuns)
        if (scan >= run.firstScan && scan <= run.lastScan)
            return static_cast<KeyCode>(run.first + scan - run.firstScan);
    const int place = LetterPlace(reader, scan);
    return place >= 0 ? static_cast<KeyCode>(Key::AltA + place) : Key::Unmapped;
}

KeyCode TranslateGrey(uint8_t scan) {
    for (const NavigationKey& key : NavigationKeys) {
        if (key.plainScan == scan) return key.plain;
        if (key.ctrlScan == scan) return static_cast<KeyCode>(key.plain + 1);
    }
    return Key::Unmapped;
}

KeyCode TranslateCharacter(const base::KeyReaderData& reader, uint16_t word) {
    const auto scan = static_cast<uint8_t>(word >> 8);
    const auto ch = static_cast<uint8_t>(word & 0xFF);
    if (word == KeypadCommaWord && reader.KeypadCommaAsPoint != 0) return CharacterCode('.');
    for (const WordKey& key : CharacterWordKeys)
        if (key.word == word) return key.code;
    const int place = LetterPlace(reader, scan);
    if (place >= 0 && ch == place + 1) return static_cast<KeyCode>(Key::CtrlA + place);
    if (word == CtrlEnterWord) return Key::CtrlEnter;
    if (scan == GreyHigh) {
        if (ch == '\n') return Key::CtrlEnter;
        if (ch == '\r') return Key::Enter;
    }
    return CharacterCode(ch);
}

}  // namespace

KeyCode TranslateKeyWord(const base::KeyReaderData& reader, uint16_t word) {
    const auto ch = static_cast<uint8_t>(word & 0xFF);
    if (ch == 0) return TranslateExtended(reader, static_cast<uint8_t>(word >> 8));
    if (ch == GreyLow) return TranslateGrey(static_cast<uint8_t>(word >> 8));
    return TranslateCharacter(reader, word);
}

}  // namespace ui
