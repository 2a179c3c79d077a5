// SPDX-License-Identifier: MIT
// The two key readers and the mouse as the old driver offered it. ReadKeyCode takes one BIOS
// word and translates it. ReadKeyByte puts the mouse pointer on the centre cell and waits
// until the pointer has moved more than a cell from there, a button is held, or a key
// waits; a mouse event wins over a waiting key, which stays for the next call.

#include "ui/keyboard.h"

#include <optional>

#include "base/run_stop.h"
#include "host/console/text_console.h"

namespace ui {
namespace {

// A key wait on a console that can never deliver a key (plain output): the screens need a
// terminal.
[[noreturn]] void StopForNoKeys() {
    throw base::RunStop{1, "ReadKey"};
}

constexpr int CentreColumn = 40, CentreRow = 13;
constexpr int ButtonRepeatMs = 200;
constexpr uint8_t LeftOnly = 1, RightOnly = 2;
constexpr KeyByte BreakByte = 3;

// The KeyByte of an extended key's scan code; false for a scan code that has none.
bool ExtendedKeyByte(uint8_t scan, KeyByte& result) {
    const bool plus128 = scan == 0x0F || (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
                         (scan >= 0x2C && scan <= 0x32) || (scan >= 0x3B && scan <= 0x44) ||
                         (scan >= 0x47 && scan <= 0x49) || scan == 0x4B || scan == 0x4D ||
                         (scan >= 0x4F && scan <= 0x7F);
    if (plus128) {
        result = static_cast<KeyByte>(scan + 128);
        return true;
    }
    if (scan >= 0x80 && scan <= 0x8C) {
        result = static_cast<KeyByte>(scan + 6);
        return true;
    }
    return false;
}

// Blocks for the next keystroke that has a KeyByte.
KeyByte ReadKeyboardByte(const Toolkit& toolkit) {
    for (;;) {
        const uint16_t word = ReadConsoleKeyWord(toolkit);
        const auto ch = static_cast<uint8_t>(word & 0xFF);
        const auto scan = static_cast<uint8_t>(word >> 8);
        if (ch != 0) return ch;
        if (scan == 0) return BreakByte;
        KeyByte result = 0;
        if (ExtendedKeyByte(scan, result)) return result;
    }
}

// A held button: its event, then a pause so that holding it repeats at a steady rate, and
// the presses counted meanwhile dropped.
KeyByte ButtonEvent(const Toolkit& toolkit, KeyByte event, int button) {
    toolkit.Console().Delay(ButtonRepeatMs);
    while (TakeButtonPresses(toolkit, button)) {
    }
    return event;
}

// One reading of the mouse; false when it shows no event.
bool MouseEvent(const Toolkit& toolkit, KeyByte& result) {
    uint8_t buttons = 0;
    int column = 0, row = 0;
    GetMouseState(toolkit, buttons, column, row);
    bool found = false;
    if (buttons == LeftOnly) {
        result = ButtonEvent(toolkit, Mouse::LeftButton, 0);
        found = true;
    } else if (buttons == RightOnly) {
        result = ButtonEvent(toolkit, Mouse::RightButton, 1);
        found = true;
    }
    if (row - CentreRow > 1) {
        result = Mouse::Down;
    } else if (CentreRow - row > 1) {
        result = Mouse::Up;
    } else if (column - CentreColumn > 1) {
        result = Mouse::Right;
    } else if (CentreColumn - column > 1) {
        result = Mouse::Left;
    } else {
        return found;
    }
    return true;
}

}  // namespace

char ReadConsoleKey(const Toolkit& toolkit) {
    if (const std::optional<char> c = toolkit.Console().ReadKey()) return *c;
    StopForNoKeys();
}

uint16_t ReadConsoleKeyWord(const Toolkit& toolkit) {
    if (const std::optional<uint16_t> word = toolkit.Console().ReadKeyWord()) return *word;
    StopForNoKeys();
}

KeyCode ReadKeyCode(const Toolkit& toolkit) {
    return TranslateKeyWord(toolkit.keyReader, ReadConsoleKeyWord(toolkit));
}

void InitKeyboard(Toolkit& toolkit) {
    toolkit.mousePresent = DetectMouse(toolkit);
}

KeyByte ReadKeyByte(const Toolkit& toolkit) {
    const bool mousePresent = toolkit.mousePresent;
    if (mousePresent) SetMouseCell(toolkit, CentreColumn, CentreRow);
    for (;;) {
        // The key test takes in the reports that have come, so the mouse is read after it.
        const bool keyWaiting = toolkit.Console().KeyPressed();
        KeyByte result = 0;
        if (mousePresent && MouseEvent(toolkit, result)) return result;
        if (keyWaiting) return ReadKeyboardByte(toolkit);
        toolkit.Console().WaitInput(-1);
    }
}

bool DetectMouse(const Toolkit& toolkit) {
    return toolkit.Console().MousePresent();
}

void GetMouseState(const Toolkit& toolkit, uint8_t& buttons, int& column, int& row) {
    toolkit.Console().GetMouseState(buttons, column, row);
}

void SetMouseCell(const Toolkit& toolkit, int column, int row) {
    toolkit.Console().SetMouseCell(column, row);
}

bool TakeButtonPresses(const Toolkit& toolkit, int button) {
    return toolkit.Console().TakeButtonPresses(button);
}

}  // namespace ui
