#pragma once
// SPDX-License-Identifier: MIT
// The text cursor: place, read back, shape (BIOS scan-line pairs), hide and show.

#include <cstdint>

#include "ui/toolkit.h"

namespace ui {

// Start-up: records the screen's rows and the cursor's shape in the toolkit.
void InitCursor(Toolkit& toolkit);

// 1-based, relative to the console's window; a place outside it is ignored.
void CursorTo(const Toolkit& toolkit, uint8_t column, uint8_t row);
// 1-based whole-screen position; scan lines masked to their low four bits.
void GetCursor(const Toolkit& toolkit, uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine);
void SetCursorShape(const Toolkit& toolkit, uint8_t startLine, uint8_t endLine);
void InsertCursor(const Toolkit& toolkit);  // half block
void NormalCursor(const Toolkit& toolkit);  // underline
void CursorOff(const Toolkit& toolkit);
void CursorOn(const Toolkit& toolkit);  // the shape in force when the program started

}  // namespace ui
