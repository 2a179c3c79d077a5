// SPDX-License-Identifier: MIT
// The cursor lives in the screen cells: position 0-based on the whole screen and shape as
// the BIOS scan-line pair; the backend renders the pair. Positions given to CursorTo are
// window-relative, those read by GetCursor whole-screen, as the BIOS reported them.

#include "ui/cursor.h"

#include "host/console/text_console.h"
#include "ui/direct_write.h"

namespace ui {
namespace {

uint8_t screenRows = 25;
uint16_t normalShapeWord = 0x0607;  // start line high, end line low

struct Shape {
    uint8_t start, end;
};
constexpr Shape MonoInsert{8, 13}, MonoNormal{12, 13}, ColourInsert{4, 7}, ColourNormal{6, 7};
constexpr uint8_t HiddenStart = 0x20;
constexpr uint8_t ScanLineMask = 0x0F;

bool Monochrome() {
    return VideoSegment == MonoSegment;
}

}  // namespace

void InitCursor() {
    const host::ScreenCells& cells = host::Console().Cells();
    screenRows = static_cast<uint8_t>(host::Console().Window().bottom + 1);
    normalShapeWord = static_cast<uint16_t>(cells.cursorStart << 8 | cells.cursorEnd);
}

uint8_t ScreenRows() {
    return screenRows;
}

void CursorTo(uint8_t column, uint8_t row) {
    host::Console().GotoXY(column, row);
}

void GetCursor(uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine) {
    const host::ScreenCells& cells = host::Console().Cells();
    column = static_cast<uint8_t>(cells.cursorCol + 1);
    row = static_cast<uint8_t>(cells.cursorRow + 1);
    startLine = cells.cursorStart & ScanLineMask;
    endLine = cells.cursorEnd & ScanLineMask;
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
    host::ScreenCells& cells = host::Console().Cells();
    cells.cursorStart = startLine;
    cells.cursorEnd = endLine;
}

void InsertCursor() {
    const Shape shape = Monochrome() ? MonoInsert : ColourInsert;
    SetCursorShape(shape.start, shape.end);
}

void NormalCursor() {
    const Shape shape = Monochrome() ? MonoNormal : ColourNormal;
    SetCursorShape(shape.start, shape.end);
}

void CursorOff() {
    SetCursorShape(HiddenStart, 0);
}

void CursorOn() {
    SetCursorShape(static_cast<uint8_t>(normalShapeWord >> 8), static_cast<uint8_t>(normalShapeWord & 0xFF));
}

}  // namespace ui
