#pragma once
// SPDX-License-Identifier: MIT
// The text-screen toolkit's state for one run: what its start-up found and recorded, which
// the old toolkit kept in variables of its own. The main flow makes one (StartToolkit) and
// hands it to every routine that needs it; nothing of it lives beyond the run.

#include <cstdint>

#include "base/key_reader_data.h"
#include "host/console/text_console.h"

namespace ui {

// The text video segments of the two adapter cases: monochrome and colour.
constexpr uint16_t MonoSegment = 0xB000, ColourSegment = 0xB800;

struct Toolkit {
    host::TextConsole* console = nullptr;   // the run's console (StartToolkit)
    base::KeyReaderData keyReader{};        // the key reader's tables (from the settings block)
    uint16_t videoSegment = ColourSegment;  // MonoSegment on a terminal known to be monochrome
    bool mousePresent = false;
    uint8_t screenRows = 25;                       // the console's rows at start
    uint16_t normalCursorShape = 0x0607;           // the shape at start: start line high, end line low
    host::WindowCorners fullScreen{0, 0, 79, 24};  // the whole screen (RecordFullScreenWindow)

    host::TextConsole& Console() const { return *console; }
};

// The toolkit's start-up on the run's console, in order: the key reader with its data, the
// video detection, the mouse, the cursor's rows and shape. (The field editor's colours are
// constants; the whole screen is recorded by the run's start, RecordFullScreenWindow.)
Toolkit StartToolkit(host::TextConsole& console, const base::KeyReaderData& keyReader);

}  // namespace ui
