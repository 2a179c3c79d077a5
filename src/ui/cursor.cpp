// SPDX-License-Identifier: MIT
// The cursor lives in the screen cells: position 0-based on the whole screen and shape as
// the BIOS scan-line pair; the backend renders the pair. Positions given to CursorTo are
// window-relative, those read by GetCursor whole-screen, as the BIOS reported them.

#include "ui/cursor.h"

#include "host/console/text_console.h"

namespace ui {
namespace {

struct Shape {
    uint8_t start, end;
};
constexpr Shape MonoInsert{8, 13}, MonoNormal{12, 13}, ColourInsert{4, 7}, ColourNormal{6, 7};
constexpr uint8_t HiddenStart = 0x20;
constexpr uint8_t ScanLineMask = 0x0F;

bool Monochrome(const Toolkit& toolkit) {
    return toolkit.videoSegment == MonoSegment;
}

}  // namespace

void InitCursor(Toolkit& toolkit) {
    const host::ScreenCells& cells = toolkit.Console().Cells();
    toolkit.screenRows = static_cast<uint8_t>(toolkit.Console().Window().bottom + 1);
    toolkit.normalCursorShape = static_cast<uint16_t>(cells.cursorStart << 8 | cells.cursorEnd);
}

void CursorTo(const Toolkit& toolkit, uint8_t column, uint8_t row) {
    toolkit.Console().GotoXY(column, row);
}

void GetCursor(const Toolkit& toolkit, uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine) {
    const host::ScreenCells& cells = toolkit.Console().Cells();
    column = static_cast<uint8_t>(cells.cursorCol + 1);
    row = static_cast<uint8_t>(cells.cursorRow + 1);
    startLine = cells.cursorStart & ScanLineMask;
    endLine = cells.cursorEnd & ScanLineMask;
}

void SetCursorShape(const Toolkit& toolkit, uint8_t startLine, uint8_t endLine) {
    host::ScreenCells& cells = toolkit.Console().Cells();
    cells.cursorStart = startLine;
    cells.cursorEnd = endLine;
}

void InsertCursor(const Toolkit& toolkit) {
    const Shape shape = Monochrome(toolkit) ? MonoInsert : ColourInsert;
    SetCursorShape(toolkit, shape.start, shape.end);
}

void NormalCursor(const Toolkit& toolkit) {
    const Shape shape = Monochrome(toolkit) ? MonoNormal : ColourNormal;
    SetCursorShape(toolkit, shape.start, shape.end);
}

void CursorOff(const Toolkit& toolkit) {
    SetCursorShape(toolkit, HiddenStart, 0);
}

void CursorOn(const Toolkit& toolkit) {
    const uint16_t shape = toolkit.normalCursorShape;
    SetCursorShape(toolkit, static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape & 0xFF));
}

}  // namespace ui
