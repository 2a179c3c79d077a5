// SPDX-License-Identifier: MIT
#include "ui/screen_placement.h"

#include "ui/keyboard.h"

namespace ui {

host::WindowCorners FullScreenWindow{0, 0, 79, 24};

void RecordFullScreenWindow() {
    FullScreenWindow = host::Console().Window();
}

host::WindowCorners WorkingWindow() {
    return {0, 2, FullScreenWindow.right, static_cast<uint8_t>(FullScreenWindow.bottom - 5)};
}

void ClearRows(uint8_t first, uint8_t last) {
    host::TextConsole& con = host::Console();
    con.SetWindow({0, first, con.Window().right, last});
    con.ClrScr();
    con.SetWindow({FullScreenWindow.left, FullScreenWindow.top, FullScreenWindow.right,
                   static_cast<uint8_t>(FullScreenWindow.bottom - 5)});
}

void WriteAt(uint8_t column, uint8_t row, std::string_view text) {
    host::TextConsole& con = host::Console();
    con.GotoXY(column, row);
    con.Write(text);
    con.Flush();
}

void WaitForKey() {
    host::TextConsole& con = host::Console();
    con.Write("Hit a key to continue... ");
    // The key is discarded whole: an extended key's scan code is taken too, so that it cannot
    // answer the next prompt.
    if (ReadConsoleKey() == 0) ReadConsoleKey();
    con.DelLine();
}

}  // namespace ui
