#pragma once

#include "base/key_reader_data.h"

namespace ui {

// The toolkit's start-up steps, in order: the key reader with its data, the video detection,
// the mouse, the cursor's ScreenRows. (The field editor's colours are constants.)
void StartToolkit(const base::KeyReaderData& keyReader);

}  // namespace ui
