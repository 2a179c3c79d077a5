#pragma once
// SPDX-License-Identifier: MIT
// The setup dialog: the paths and outputs, the default access, the group access editor and
// the save of the block into the program file.

#include <string>

#include "config/save_config.h"

namespace config {

// The whole setup, saved into the running program's file; returns with WorkingWindow
// current and empty.
void RunSetup();
// The same, saved into the program file at programFile whose block was loaded as loaded
// (see SaveConfigTo).
void RunSetupSavingTo(const std::string& programFile, SavedBytes& loaded);

// Every screen of the setup, without the save: the paths and outputs, the question of /C,
// the default access and the group access editor.
void EditSettings();
// The paths and outputs screen: IMAIL.AR, then each output's Y/N and, when on, its path.
void EditPathsAndOutputs();
// The default access screen: level and four flag bytes for Read, Write and Sysop.
void EditDefaultAccess();

}  // namespace config
