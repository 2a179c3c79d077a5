#pragma once
// SPDX-License-Identifier: MIT
// Keys and mouse as the PC's keyboard service and mouse driver delivered them, turned into
// the program's two numberings: KeyCode (16 bits: special keys 1 to 255, a character key as
// its character times 256) and KeyByte (8 bits: characters, extended keys by scan code,
// mouse movements and buttons).

#include <cstdint>

#include "base/key_reader_data.h"
#include "ui/toolkit.h"

namespace ui {

using KeyCode = uint16_t;
using KeyByte = uint8_t;

// The KeyCode numbers of the special keys; the tables in key_translation.cpp give their words.
namespace Key {
constexpr KeyCode Esc = 1, Tab = 2, ShiftTab = 3, CtrlTab = 4, AltTab = 5, Backspace = 6, CtrlBackspace = 7,
                  AltBackspace = 8, Enter = 9, CtrlEnter = 10, AltEnter = 11, CtrlPrtSc = 12, Break = 13;
// The navigation keys: each plain key b, its Ctrl form b + 1 and its Alt form b + 2.
constexpr KeyCode Ins = 14, CtrlIns = 15, AltIns = 16, Del = 17, CtrlDel = 18, AltDel = 19, Home = 20,
                  CtrlHome = 21, AltHome = 22, End = 23, CtrlEnd = 24, AltEnd = 25, PgUp = 26, CtrlPgUp = 27,
                  AltPgUp = 28, PgDn = 29, CtrlPgDn = 30, AltPgDn = 31, Up = 32, CtrlUp = 33, AltUp = 34,
                  Down = 35, CtrlDown = 36, AltDown = 37, Left = 38, CtrlLeft = 39, AltLeft = 40, Right = 41,
                  CtrlRight = 42, AltRight = 43;
// The first of each run: F1 to F12 are F1 + 0 to 11, and so on; the letters A to Z and the
// digits 1 to 9 follow their first one in order.
constexpr KeyCode F1 = 100, ShiftF1 = 112, AltF1 = 124, CtrlF1 = 136;
constexpr KeyCode AltA = 148, CtrlA = 174, CtrlC = 176, Alt0 = 200, Alt1 = 201;
constexpr KeyCode Unmapped = 255;
}  // namespace Key

// The mouse events of ReadKeyByte.
namespace Mouse {
constexpr KeyByte Up = 128, Down = 129, Left = 130, Right = 131, RightButton = 132, LeftButton = 133;
}

// The console's next character (an extended key reads as 0, then its scan code) and its next
// keystroke as a BIOS word, waiting for it. Without any key to come (plain output: the
// screens need a terminal) the run ends with error 1 at ReadKey.
char ReadConsoleKey(const Toolkit& toolkit);
uint16_t ReadConsoleKeyWord(const Toolkit& toolkit);

// The KeyCode of a BIOS key word (scan code high, character low), by the reader's tables.
// Break keys reach the program as keys: the terminal's raw mode delivers Ctrl+C and
// Ctrl+Break as keys.
KeyCode TranslateKeyWord(const base::KeyReaderData& reader, uint16_t word);
// Waits for one keystroke and returns its KeyCode.
KeyCode ReadKeyCode(const Toolkit& toolkit);

// Start-up of the mouse-aware reader: looks for a mouse once.
void InitKeyboard(Toolkit& toolkit);
// Waits for a keystroke or, with a mouse, a mouse event.
KeyByte ReadKeyByte(const Toolkit& toolkit);

// The mouse driver's services (cells counted from 1).
bool DetectMouse(const Toolkit& toolkit);
void GetMouseState(const Toolkit& toolkit, uint8_t& buttons, int& column, int& row);
void SetMouseCell(const Toolkit& toolkit, int column, int row);
bool TakeButtonPresses(const Toolkit& toolkit, int button);  // 0 left, 1 right

}  // namespace ui
