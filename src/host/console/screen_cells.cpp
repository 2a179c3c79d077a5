// SPDX-License-Identifier: MIT
#include "host/console/screen_cells.h"

#include <algorithm>

namespace host {

ScreenCells::ScreenCells(int rows) : rows_(rows), cells_(static_cast<size_t>(rows * Columns)) {}

void ScreenCells::ScrollUp(int left, int top, int right, int bottom, uint8_t attr) {
    for (int row = top; row < bottom; ++row) {
        std::copy(&At(left, row + 1), &At(right, row + 1) + 1, &At(left, row));
    }
    std::fill(&At(left, bottom), &At(right, bottom) + 1, Cell{' ', attr});
}

void ScreenCells::Fill(int left, int top, int right, int bottom, uint8_t attr) {
    for (int row = top; row <= bottom; ++row) {
        std::fill(&At(left, row), &At(right, row) + 1, Cell{' ', attr});
    }
}

}  // namespace host
