// SPDX-License-Identifier: MIT
// Direct writes go straight into the screen cells, as they went into text video memory:
// cell of column x, row y at index (y - 1) * 80 + (x - 1), a text running on from one row
// into the next. No PC adapter stands behind the cells, so there is no retrace to wait
// for; the colour case holds unless the terminal is known to be monochrome.

#include "ui/direct_write.h"

#include "host/console/text_console.h"

namespace ui {

void WriteDirect(const Toolkit& toolkit, uint8_t column, uint8_t row, uint8_t attribute,
                 std::string_view text) {
    if (text.empty()) return;
    host::ScreenCells& cells = toolkit.Console().Cells();
    const int first = (row - 1) * host::ScreenCells::Columns + (column - 1);
    for (size_t i = 0; i < text.size(); ++i) {
        const int index = first + static_cast<int>(i);
        if (index >= cells.CellCount()) break;
        if (index < 0) continue;
        cells.Linear(index) = host::Cell{static_cast<uint8_t>(text[i]), attribute};
    }
    toolkit.Console().Flush(false);
}

uint16_t DetectVideoSegment(const Toolkit& toolkit) {
    return toolkit.Console().Output().Monochrome() ? MonoSegment : ColourSegment;
}

}  // namespace ui
