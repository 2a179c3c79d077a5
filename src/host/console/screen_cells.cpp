/*
 * Fills, scrolls and writes rectangles of character cells. Each access goes through rowStart_,
 * which maps a screen row to its place in cells_, so a full-width scroll reorders that table while
 * a narrower one copies cells. Corners are inclusive and are not checked here.
 */
#include "host/console/screen_cells.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {
namespace {

// A log writes and scrolls a row for each of its lines: with SSE2, eight cells at a time.
void FillCells(Cell* cells, size_t n, Cell with) {
    size_t k = 0;
#if defined(__SSE2__)
    // The character is the low byte and the attribute the high one, as Cell lies in memory: a
    // blank with 07h is 0720h.
    const __m128i pair = _mm_set1_epi16(static_cast<short>(with.ch | with.attr << 8));
    for (; k + 8 <= n; k += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k), pair);
#endif
    for (; k < n; ++k)
        cells[k] = with;
}

void CopyText(Cell* cells, std::string_view text, uint8_t attr) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
    for (; k + 16 <= text.size(); k += 16) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k), _mm_unpacklo_epi8(chars, attrs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k + 8), _mm_unpackhi_epi8(chars, attrs));
    }
#endif
    for (; k < text.size(); ++k)
        cells[k] = Cell{static_cast<uint8_t>(text[k]), attr};
}

}  // namespace

ScreenCells::ScreenCells(int rows)
    : rows_(rows), cells_(static_cast<size_t>(rows * Columns)), rowStart_(static_cast<size_t>(rows)) {
    for (int row = 0; row < rows; ++row)
        rowStart_[static_cast<size_t>(row)] = row * Columns;
}

void ScreenCells::ScrollUp(int left, int top, int right, int bottom, uint8_t attr) {
    if (left == 0 && right == Columns - 1) {
        const auto first = rowStart_.begin() + top;
        // Starts 0, 80, 160 become 80, 160, 0: the old top row's storage becomes the bottom row,
        // still holding its old text until the fill below.
        std::rotate(first, first + 1, rowStart_.begin() + bottom + 1);
    } else {
        // Going downwards, each row is read before it is overwritten in the next step.
        for (int row = top; row < bottom; ++row) {
            std::copy(&At(left, row + 1), &At(right, row + 1) + 1, &At(left, row));
        }
    }
    FillCells(&At(left, bottom), static_cast<size_t>(right - left + 1), Cell{' ', attr});
}

void ScreenCells::Fill(int left, int top, int right, int bottom, uint8_t attr) {
    for (int row = top; row <= bottom; ++row) {
        FillCells(&At(left, row), static_cast<size_t>(right - left + 1), Cell{' ', attr});
    }
}

void ScreenCells::PutText(int col, int row, std::string_view text, uint8_t attr) {
    CopyText(&At(col, row), text, attr);
}

}  // namespace host
