#pragma once

#include "ui/toolkit.h"

namespace app {

// The fixed header and footer; leaves WorkingWindow current, empty, the cursor at its
// top-left cell, white on black.
void DrawScreenFrame(const ui::Toolkit& toolkit);

}  // namespace app
