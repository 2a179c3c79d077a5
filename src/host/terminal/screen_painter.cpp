// SPDX-License-Identifier: MIT
#include "host/terminal/screen_painter.h"

#include <algorithm>
#include <array>

#include "host/console/cp437.h"

namespace host {
namespace {

constexpr uint8_t HiddenBit = 0x20;
constexpr uint8_t ScanLines = 0x1F;

// The UTF-8 of every code page 437 byte's glyph.
const std::array<std::string, 256>& GlyphTable() {
    // The table is built on the first call and kept, so painting a cell costs one lookup instead
    // of a UTF-8 conversion.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b)
            AppendUtf8(t[static_cast<size_t>(b)], Cp437Glyph(static_cast<uint8_t>(b)));
        return t;
    }();
    return table;
}

// PC colour index (blue in bit 0) to ANSI (red in bit 0).
int Ansi(int pc) {
    // Bit 1 (green) keeps its place while bits 0 and 2 trade: PC 1 (blue) gives 4, PC 4 (red)
    // gives 1, PC 6 gives 3.
    return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

void AppendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

}  // namespace

// Changes only the clipping limits; sent_ still describes the old screen, so a real resize needs
// Invalidate as well.
void ScreenPainter::SetTerminalSize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
}

void ScreenPainter::MoveTo(int col, int row, std::string& out) {
    // An unknown position is -1 and equals no target, so it forces a move.
    if (col == col_ && row == row_) return;
    out += "\x1b[";
    // Only the column is lost after a write in the last column; row_ still holds, so the shorter
    // column-only move works. Terminal positions count from 1.
    if (row == row_) {
        AppendNumber(out, col + 1);
        out += 'G';
    } else {
        AppendNumber(out, row + 1);
        out += ';';
        AppendNumber(out, col + 1);
        out += 'H';
    }
    col_ = col;
    row_ = row;
}

void ScreenPainter::SetAttr(uint8_t attr, std::string& out) {
    if (attr == attr_) return;
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    // The leading 0 clears bold left by the previous attribute. Attribute 1Eh becomes 0;93;44, or
    // 0;1;33;44 with eight colours.
    out += "\x1b[0;";
    if (fg >= 8 && style_.eightColours) {
        out += "1;";
        AppendNumber(out, 30 + Ansi(fg & 7));
    } else {
        AppendNumber(out, (fg >= 8 ? 90 : 30) + Ansi(fg & 7));
    }
    out += ';';
    AppendNumber(out, 40 + Ansi(bg));
    out += 'm';
    attr_ = attr;
}

void ScreenPainter::Paint(const ScreenCells& cells, std::string& out) {
    // The sizes differ after Invalidate, which empties sent_, and also when the number of cells
    // changes.
    const bool all = sent_.size() != static_cast<size_t>(cells.CellCount());
    if (all) {
        // Attributes are reset before the clear, so the screen is not erased in a leftover
        // background colour. The fields below then match the homed cursor, and -1 makes the first
        // cell send its SGR.
        out += "\x1b[0m\x1b[H\x1b[2J";
        sent_.assign(static_cast<size_t>(cells.CellCount()), Cell{});
        col_ = row_ = 0;
        attr_ = -1;
    }
    const auto& glyphs = GlyphTable();
    const int rows = std::min(cells.Rows(), rows_);
    const int columns = std::min(ScreenCells::Columns, columns_);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            const Cell& cell = cells.At(col, row);
            Cell& shown = sent_[static_cast<size_t>(row * ScreenCells::Columns + col)];
            // A full paint may not skip: sent_ was just filled with default cells, which the
            // terminal has not been sent.
            if (!all && cell == shown) continue;
            MoveTo(col, row, out);
            SetAttr(cell.attr, out);
            out += glyphs[cell.ch];
            shown = cell;
            // At the terminal's last column the cursor waits to wrap: its place is unknown.
            col_ = col + 1 < columns_ ? col + 1 : -1;
        }
    }
    PaintCursor(cells, out);
}

void ScreenPainter::PaintCursor(const ScreenCells& cells, std::string& out) {
    const int shape = cells.cursorStart << 8 | cells.cursorEnd;
    const bool hidden = (cells.cursorStart & HiddenBit) != 0;
    if (shape != shape_) {
        if (hidden) {
            out += "\x1b[?25l";
        } else {
            // The insert shapes span half the cell or more (4-7, 8-13); the normal ones are
            // the last two scan lines (6-7, 12-13).
            const bool block = (cells.cursorEnd & ScanLines) - (cells.cursorStart & ScanLines) >= 2;
            if (style_.linuxCursor) {
                out += block ? "\x1b[?4c" : "\x1b[?2c";
            } else {
                out += block ? "\x1b[2 q" : "\x1b[4 q";
            }
            out += "\x1b[?25h";
        }
        shape_ = shape;
    }
    // A cursor outside a smaller terminal lands on its edge. The inner max keeps the upper bound
    // from falling below 0 when a size is 0, which std::clamp does not allow.
    MoveTo(std::clamp(cells.cursorCol, 0, std::max(columns_ - 1, 0)),
           std::clamp(cells.cursorRow, 0, std::max(rows_ - 1, 0)), out);
}

}  // namespace host
