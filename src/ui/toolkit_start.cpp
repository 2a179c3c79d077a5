/*
 * Runs the toolkit's four initialisers in sequence, handing the caller's data to the first.
 */
#include "ui/toolkit_start.h"

#include "ui/cursor.h"
#include "ui/direct_write.h"
#include "ui/keyboard.h"

namespace ui {

void StartToolkit(const base::KeyReaderData& keyReader) {
    InitKeyReader(keyReader);
    DetectVideo();
    InitKeyboard();
    InitCursor();
}

}  // namespace ui
