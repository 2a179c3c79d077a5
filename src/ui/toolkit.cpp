// SPDX-License-Identifier: MIT
#include "ui/toolkit.h"

#include "ui/cursor.h"
#include "ui/direct_write.h"
#include "ui/keyboard.h"

namespace ui {

// Sets the console pointer first, because InitKeyboard looks for the mouse through it; the console
// must outlive the returned toolkit, which only points to it.
Toolkit StartToolkit(host::TextConsole& console, const base::KeyReaderData& keyReader) {
    Toolkit toolkit;
    toolkit.console = &console;
    toolkit.keyReader = keyReader;
    toolkit.videoSegment = DetectVideoSegment(toolkit);
    InitKeyboard(toolkit);
    InitCursor(toolkit);
    return toolkit;
}

}  // namespace ui
