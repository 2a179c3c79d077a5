// The screen's cells against a plain grid of rows that moves every cell: texts of each length
// written at each place (sixteen cells at a time where SSE2 is there), blanks, and windows
// scrolled the whole width (by the row table) and part of it (by copying), at 24, 25 and 50
// rows, compared cell by cell after every step, by row and column and by linear index.
#include "host/console/screen_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using host::Cell;
using host::ScreenCells;
// The grid and the drawn coordinates take their width from the screen class, so a change of width
// there carries into the test.
constexpr int Columns = ScreenCells::Columns;

// The model to compare with: a scroll here really copies cells, with no row table and no wide
// writes. Its cells start value-initialized, and a new screen must start with the same ones,
// because the first comparison also covers cells no step has touched.
struct Grid {
    explicit Grid(int rows) : cells(static_cast<size_t>(rows), std::vector<Cell>(Columns)) {}
    std::vector<std::vector<Cell>> cells;
    Cell& At(int col, int row) { return cells[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
};

// Being fatal, the assertion stops at the first differing cell, but it leaves only this function,
// so the caller has to check for the failure itself.
void ExpectSame(const ScreenCells& screen, Grid& grid, const std::string& step) {
    for (int row = 0; row < screen.Rows(); ++row)
        for (int col = 0; col < Columns; ++col)
            ASSERT_EQ(screen.At(col, row), grid.At(col, row))
                << step << ": column " << col << ", row " << row;
}

TEST(ScreenCells, WritesBlanksAndScrollsCellForCellAsAGridOfRows) {
    for (const int rows : {24, 25, 50}) {
        SCOPED_TRACE(rows);
        ScreenCells screen(rows);
        Grid grid(rows);
        // Seeding with the row count gives the same steps on each run with the same standard
        // library, so a step number in a failure can be reached again.
        std::mt19937 random(static_cast<unsigned>(rows));
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        for (int step = 0; step < 3000; ++step) {
            const auto attr = static_cast<uint8_t>(pick(0, 255));
            // Kinds 0 and 1 write text, 2 fills, 3 scrolls and 4 sets one cell, so text gets about
            // two steps in five.
            const int kind = pick(0, 4);
            // Drawing bottom from top upwards keeps the window valid; the two may be equal, and a
            // scroll then only blanks that row.
            const int top = pick(0, rows - 1), bottom = pick(top, rows - 1);
            // Half the windows are forced to full width, since random edges would seldom span it
            // and whole-row scrolls would hardly be tried.
            const bool wide = pick(0, 1) == 0;
            const int left = wide ? 0 : pick(0, Columns - 1);
            const int right = wide ? Columns - 1 : pick(left, Columns - 1);
            std::string what;
            if (kind <= 1) {
                const int col = pick(0, Columns - 1);
                // The length stops at the right edge: from the last column it can only be 1.
                std::string text(static_cast<size_t>(pick(1, Columns - col)), ' ');
                for (char& c : text)
                    c = static_cast<char>(pick(0, 255));
                screen.PutText(col, top, text, attr);
                for (size_t k = 0; k < text.size(); ++k)
                    grid.At(col + static_cast<int>(k), top) = Cell{static_cast<uint8_t>(text[k]), attr};
                what = "text of " + std::to_string(text.size()) + " at " + std::to_string(col);
            } else if (kind == 2) {
                screen.Fill(left, top, right, bottom, attr);
                for (int row = top; row <= bottom; ++row)
                    for (int col = left; col <= right; ++col)
                        grid.At(col, row) = Cell{' ', attr};
                what = "fill";
            } else if (kind == 3) {
                screen.ScrollUp(left, top, right, bottom, attr);
                // Going from the top down, each row is read before it is overwritten; the other
                // direction would spread the bottom row over the window.
                for (int row = top; row < bottom; ++row)
                    for (int col = left; col <= right; ++col)
                        grid.At(col, row) = grid.At(col, row + 1);
                for (int col = left; col <= right; ++col)
                    grid.At(col, bottom) = Cell{' ', attr};
                what = wide ? "scroll of whole rows" : "scroll of columns";
            } else {
                // The index counts along the rows, so index Columns is column 0 of row 1, also
                // after scrolls have reordered the row table.
                const int index = pick(0, screen.CellCount() - 1);
                const Cell cell{static_cast<uint8_t>(pick(0, 255)), attr};
                screen.Linear(index) = cell;
                grid.At(index % Columns, index / Columns) = cell;
                what = "cell " + std::to_string(index);
            }
            ExpectSame(screen, grid, "step " + std::to_string(step) + ", " + what);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
