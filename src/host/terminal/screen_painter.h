#pragma once
// SPDX-License-Identifier: MIT
// The cell buffer as terminal output. The painter remembers what it last sent and writes
// only the cells that changed since: a cursor move where the next changed cell is not where
// the terminal's cursor stands, an SGR only when the attribute changes, each character as
// the UTF-8 of its code page 437 glyph. Then the cursor goes to its place with its shape:
// DECSCUSR underline or block, or on the Linux console its own cursor sizes; hidden when
// bit 5 of the start line is set.
//
// Colours: the PC colour index becomes the ANSI one by swapping bits 0 and 2; 16 colours as
// SGR 30-37 / 90-97 and 40-47 / 100-107, or on an 8-colour terminal a bright foreground as
// bold. Cells beyond the terminal's size are not sent.

#include <string>
#include <vector>

#include "host/console/screen_cells.h"

namespace host {

struct PainterStyle {
    bool eightColours = false;  // bright foregrounds as bold
    bool linuxCursor = false;   // cursor shapes as CSI ? n c instead of DECSCUSR
};

class ScreenPainter {
  public:
    explicit ScreenPainter(PainterStyle style) : style_(style) {}

    // The terminal's size; cells beyond it are left out.
    void SetTerminalSize(int columns, int rows);
    // Forgets what the terminal shows: the next Paint clears the screen and sends every cell
    // and the cursor shape.
    void Invalidate() {
        sent_.clear();
        shape_ = -1;
    }
    // Appends to out what brings the terminal from the last painted state to cells.
    void Paint(const ScreenCells& cells, std::string& out);

  private:
    void MoveTo(int col, int row, std::string& out);
    void SetAttr(uint8_t attr, std::string& out);
    void PaintCursor(const ScreenCells& cells, std::string& out);

    PainterStyle style_;
    int columns_ = ScreenCells::Columns, rows_ = 25;
    std::vector<Cell> sent_;   // empty: the terminal's screen is unknown
    int col_ = -1, row_ = -1;  // the terminal's cursor, -1: unknown
    int attr_ = -1;            // the attribute in force, -1: unknown
    int shape_ = -1;           // the cursor shape sent (start << 8 | end), -1: none yet
};

}  // namespace host
