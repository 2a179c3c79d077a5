#pragma once
// Keys and mouse as the PC's keyboard service and mouse driver delivered them, turned into
// the program's two numberings: KeyCode (16 bits: special keys 1 to 255, a character key as
// its character times 256) and KeyByte (8 bits: characters, extended keys by scan code,
// mouse movements and buttons).

#include <cstdint>

#include "ui/key_reader_data.h"

namespace ui {

using KeyCode = uint16_t;
using KeyByte = uint8_t;

// The KeyCode numbers of the special keys (the full list with the key tables in keyboard.cpp).
namespace Key {
constexpr KeyCode Esc = 1, Tab = 2, ShiftTab = 3, CtrlTab = 4, AltTab = 5, Backspace = 6, CtrlBackspace = 7,
                  AltBackspace = 8, Enter = 9, CtrlEnter = 10, AltEnter = 11, CtrlPrtSc = 12, Break = 13;
constexpr KeyCode Ins = 14, Del = 17, Home = 20, End = 23, PgUp = 26, PgDn = 29, Up = 32, Down = 35, Left = 38,
                  Right = 41;
constexpr KeyCode F1 = 100, AltA = 148, CtrlA = 174, CtrlC = 176, Alt0 = 200, Alt1 = 201;
constexpr KeyCode Unmapped = 255;
}  // namespace Key

// The mouse events of ReadKeyByte.
namespace Mouse {
constexpr KeyByte Up = 128, Down = 129, Left = 130, Right = 131, RightButton = 132, LeftButton = 133;
}

// Start-up: break keys reach the program as keys; the reader's tables are the given data.
void InitKeyReader(const KeyReaderData& data);
// The KeyCode of a BIOS key word (scan code high, character low).
KeyCode TranslateKeyWord(uint16_t word);
// Waits for one keystroke and returns its KeyCode.
KeyCode ReadKeyCode();

// Start-up of the mouse-aware reader: looks for a mouse once.
void InitKeyboard();
// Waits for a keystroke or, with a mouse, a mouse event.
KeyByte ReadKeyByte();

// The mouse driver's services (cells counted from 1).
bool DetectMouse();
void GetMouseState(uint8_t& buttons, int& column, int& row);
void SetMouseCell(int column, int row);
bool TakeButtonPresses(int button);  // 0 left, 1 right

}  // namespace ui
