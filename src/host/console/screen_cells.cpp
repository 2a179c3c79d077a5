#include "host/console/screen_cells.h"

#include <algorithm>

namespace host {

ScreenCells::ScreenCells(int rows)
    : rows_(rows), cells_(static_cast<size_t>(rows * Columns)), rowStart_(static_cast<size_t>(rows)) {
    for (int row = 0; row < rows; ++row)
        rowStart_[static_cast<size_t>(row)] = row * Columns;
}

void ScreenCells::ScrollUp(int left, int top, int right, int bottom, uint8_t attr) {
    if (left == 0 && right == Columns - 1) {
        const auto first = rowStart_.begin() + top;
        std::rotate(first, first + 1, rowStart_.begin() + bottom + 1);
    } else {
        for (int row = top; row < bottom; ++row) {
            std::copy(&At(left, row + 1), &At(right, row + 1) + 1, &At(left, row));
        }
    }
    std::fill(&At(left, bottom), &At(right, bottom) + 1, Cell{' ', attr});
}

void ScreenCells::Fill(int left, int top, int right, int bottom, uint8_t attr) {
    for (int row = top; row <= bottom; ++row) {
        std::fill(&At(left, row), &At(right, row) + 1, Cell{' ', attr});
    }
}

}  // namespace host
