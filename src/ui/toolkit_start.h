#pragma once

namespace ui {

// The toolkit's start-up steps, in order: the key reader, the video detection, the mouse,
// the cursor's ScreenRows, the field editor's constants.
void StartToolkit();

}  // namespace ui
