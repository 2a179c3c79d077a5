#pragma once
// SPDX-License-Identifier: MIT
// The PC text screen as a buffer of cells: 80 columns by N rows, each cell a code page 437
// character and its attribute (foreground bits 0-3, background bits 4-7), exactly as text
// video memory held them. Direct screen writes and the text console both write here; the
// backend shows it. The buffer also holds the hardware cursor: its position (0-based, whole
// screen) and its shape as the BIOS scan-line pair, bit 5 of the start line hiding it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

class ScreenCells {
  public:
    static constexpr int Columns = 80;

    explicit ScreenCells(int rows);

    int Rows() const { return rows_; }
    Cell& At(int col, int row) { return cells_[static_cast<size_t>(row * Columns + col)]; }
    const Cell& At(int col, int row) const { return cells_[static_cast<size_t>(row * Columns + col)]; }
    // Cell by linear index (row * 80 + column), as video memory addresses it.
    Cell& Linear(int index) { return cells_[static_cast<size_t>(index)]; }
    int CellCount() const { return rows_ * Columns; }

    // Moves rows first+1..last of columns left..right up by one and blanks row last.
    void ScrollUp(int left, int top, int right, int bottom, uint8_t attr);
    void Fill(int left, int top, int right, int bottom, uint8_t attr);

    int cursorCol = 0;
    int cursorRow = 0;
    uint8_t cursorStart = 6;
    uint8_t cursorEnd = 7;
    bool CursorHidden() const { return (cursorStart & 0x20) != 0; }

  private:
    int rows_;
    std::vector<Cell> cells_;
};

}  // namespace host
