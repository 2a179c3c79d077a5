/*
 * Gathers the run's toolkit state from the console at start-up; fullScreen keeps its default until
 * RecordFullScreenWindow is called.
 */
#include "ui/toolkit.h"

#include "ui/cursor.h"
#include "ui/direct_write.h"
#include "ui/keyboard.h"

namespace ui {

Toolkit StartToolkit(const base::KeyReaderData& keyReader) {
    Toolkit toolkit;
    toolkit.keyReader = keyReader;
    toolkit.videoSegment = DetectVideoSegment();
    InitKeyboard(toolkit);
    InitCursor(toolkit);
    return toolkit;
}

}  // namespace ui
