#pragma once
// SPDX-License-Identifier: MIT

namespace app {

// The fixed header and footer; leaves WorkingWindow current, empty, the cursor at its
// top-left cell, white on black.
void DrawScreenFrame();

}  // namespace app
