#pragma once
// SPDX-License-Identifier: MIT
// The text windows of the screen and the small placement routines of the setup screens.

#include <cstdint>
#include <string_view>

#include "host/console/text_console.h"
#include "ui/toolkit.h"

namespace ui {

// Records the whole screen (toolkit.fullScreen) as the console's window stands now: when the
// run starts.
void RecordFullScreenWindow(Toolkit& toolkit);
// The window between header and footer: all columns, screen rows 3 to N-5.
host::WindowCorners WorkingWindow(const Toolkit& toolkit);

// Clears screen rows first+1 to last+1 (0-based arguments) across the window's width, then
// leaves the window at full width from screen row 1 to row N-5.
void ClearRows(const Toolkit& toolkit, uint8_t first, uint8_t last);
// Writes the text at column, row of the current window (1-based); a place outside the
// window leaves the cursor where it was and the text is written there.
void WriteAt(const Toolkit& toolkit, uint8_t column, uint8_t row, std::string_view text);
// "Hit a key to continue... ", one key, and the prompt's row deleted.
void WaitForKey(const Toolkit& toolkit);

}  // namespace ui
