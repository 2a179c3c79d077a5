// SPDX-License-Identifier: MIT
#include "ui/screen_placement.h"

#include "ui/keyboard.h"

namespace ui {

void RecordFullScreenWindow(Toolkit& toolkit) {
    toolkit.fullScreen = toolkit.Console().Window();
}

host::WindowCorners WorkingWindow(const Toolkit& toolkit) {
    return {0, 2, toolkit.fullScreen.right, static_cast<uint8_t>(toolkit.fullScreen.bottom - 5)};
}

void ClearRows(const Toolkit& toolkit, uint8_t first, uint8_t last) {
    host::TextConsole& con = toolkit.Console();
    const host::WindowCorners& full = toolkit.fullScreen;
    con.SetWindow({0, first, con.Window().right, last});
    con.ClrScr();
    con.SetWindow({full.left, full.top, full.right, static_cast<uint8_t>(full.bottom - 5)});
}

void WriteAt(const Toolkit& toolkit, uint8_t column, uint8_t row, std::string_view text) {
    host::TextConsole& con = toolkit.Console();
    con.GotoXY(column, row);
    con.Write(text);
    con.Flush();
}

void WaitForKey(const Toolkit& toolkit) {
    host::TextConsole& con = toolkit.Console();
    con.Write("Hit a key to continue... ");
    // The key is discarded whole: an extended key's scan code is taken too, so that it cannot
    // answer the next prompt.
    if (ReadConsoleKey(toolkit) == 0) ReadConsoleKey(toolkit);
    con.DelLine();
}

}  // namespace ui
