#pragma once
// The pages of the first run: the banner, what the program is for, and the credits.

#include "ui/toolkit.h"

namespace app {

// Expects WorkingWindow current and cleared with the cursor at its top-left cell; leaves it
// so again, the cursor visible with its normal shape. The banner stays for five seconds;
// screens of up to 30 rows give the credits a page of their own.
void ShowIntroduction(const ui::Toolkit& toolkit);

}  // namespace app
