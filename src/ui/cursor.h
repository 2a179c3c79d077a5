#pragma once
// SPDX-License-Identifier: MIT
// The text cursor: place, read back, shape (BIOS scan-line pairs), hide and show.

#include <cstdint>

namespace ui {

// Start-up: records ScreenRows (after the video detection).
void InitCursor();
uint8_t ScreenRows();

// 1-based, relative to the console's window; a place outside it is ignored.
void CursorTo(uint8_t column, uint8_t row);
// 1-based whole-screen position; scan lines masked to their low four bits.
void GetCursor(uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine);
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void InsertCursor();  // half block
void NormalCursor();  // underline
void CursorOff();
void CursorOn();  // the shape in force when the program started

}  // namespace ui
