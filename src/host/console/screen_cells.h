#pragma once
// The PC text screen as a buffer of cells: 80 columns by N rows, each cell a code page 437
// character and its attribute (foreground bits 0-3, background bits 4-7), exactly as text
// video memory held them. Direct screen writes and the text console both write here; the
// backend shows it. The buffer also holds the hardware cursor: its position (0-based, whole
// screen) and its shape as the BIOS scan-line pair, bit 5 of the start line hiding it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2);

class ScreenCells {
  public:
    static constexpr int Columns = 80;

    explicit ScreenCells(int rows);

    int Rows() const { return rows_; }
    // The cells of a row lie side by side; the rows themselves need not (see ScrollUp).
    Cell& At(int col, int row) { return cells_[Start(row) + static_cast<size_t>(col)]; }
    const Cell& At(int col, int row) const { return cells_[Start(row) + static_cast<size_t>(col)]; }
    // Cell by linear index (row * 80 + column), as video memory addresses it.
    Cell& Linear(int index) { return At(index % Columns, index / Columns); }
    int CellCount() const { return rows_ * Columns; }

    // Moves rows first+1..last of columns left..right up by one and blanks row last. Rows as
    // wide as the screen move by their place in the row table, not by copying their cells:
    // a log scrolls its window once per line.
    void ScrollUp(int left, int top, int right, int bottom, uint8_t attr);
    void Fill(int left, int top, int right, int bottom, uint8_t attr);
    // Writes the characters with the attribute from col on in one row (all inside it).
    void PutText(int col, int row, std::string_view text, uint8_t attr);

    int cursorCol = 0;
    int cursorRow = 0;
    uint8_t cursorStart = 6;
    uint8_t cursorEnd = 7;
    bool CursorHidden() const { return (cursorStart & 0x20) != 0; }

  private:
    size_t Start(int row) const { return static_cast<size_t>(rowStart_[static_cast<size_t>(row)]); }
    int rows_;
    std::vector<Cell> cells_;
    std::vector<int> rowStart_;  // where each screen row's cells begin in cells_
};

}  // namespace host
