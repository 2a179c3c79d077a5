#pragma once
// SPDX-License-Identifier: MIT
// The way out of the setup. While a LeaveOffer lives (the introduction, the setup screens and
// the group access editor, up to the save), Ctrl+C at any key wait asks at the bottom of the
// working window "Leave the setup without saving? (y/N)". Y ends the run with LeftSetupExitCode,
// nothing saved and nothing converted; any other key puts the row, the cursor and its shape
// back as they were, and the screen goes on where it was.

#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/toolkit.h"

namespace ui {

// Exit code of a setup left with Ctrl+C, as a shell gives a program ended by SIGINT.
constexpr int LeftSetupExitCode = 130;

class LeaveOffer {
  public:
    explicit LeaveOffer(const Toolkit& toolkit);
    ~LeaveOffer();
    LeaveOffer(const LeaveOffer&) = delete;
    LeaveOffer& operator=(const LeaveOffer&) = delete;
};

// The question itself; ends the run (RunStop with LeftSetupExitCode) on Y.
void AskToLeaveSetup(const Toolkit& toolkit);

// A line on the bottom row of the working window, in the leave question's place (the setup's
// warnings, and the leave question itself), until a key that ends it (any key, when ends is
// empty); then the row's cells, the cursor and its shape are put back as they were. Returns
// that key's word (character in the low byte, scan code in the high one).
uint16_t AskOnBottomRow(const Toolkit& toolkit, std::string_view text,
                        const std::function<bool(uint16_t)>& ends = {});

}  // namespace ui
