#pragma once
// SPDX-License-Identifier: MIT
// Painting text straight into the screen's cells with an attribute, without the console and
// without moving the cursor.

#include <cstdint>
#include <string_view>

#include "ui/toolkit.h"

namespace ui {

constexpr uint8_t MakeAttr(uint8_t foreground, uint8_t background) {
    return static_cast<uint8_t>((foreground | background * 16) & 0xFF);
}
// 1-based whole-screen column and row; a text past column 80 goes on in the next row.
void WriteDirect(const Toolkit& toolkit, uint8_t column, uint8_t row, uint8_t attribute,
                 std::string_view text);
// Start-up: the monochrome case (MonoSegment) on a terminal known to be monochrome, otherwise
// the colour case (ColourSegment). There is no retrace to wait for: no PC adapter stands
// behind the cells.
uint16_t DetectVideoSegment(const Toolkit& toolkit);

}  // namespace ui
