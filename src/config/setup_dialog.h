#pragma once
// The setup dialog: the paths and outputs, the default access, the group access editor and
// the save of the block into the program file.

#include <functional>
#include <string>

#include "config/save_config.h"

namespace config {

// The whole setup, saved into the running program's file; returns with WorkingWindow
// current and empty. beforeSave, when given, is called once the answers are in and before
// the save begins (the run takes its locks there).
void RunSetup(const std::function<void()>& beforeSave = {});
// The same, saved into the program file at programFile whose block was loaded as loaded
// (see SaveConfigTo).
void RunSetupSavingTo(const std::string& programFile, SavedBytes& loaded,
                      const std::function<void()>& beforeSave = {});

// The paths and outputs screen: IMAIL.AR, then each output's Y/N and, when on, its path.
void EditPathsAndOutputs();
// The default access screen: level and four flag bytes for Read, Write and Sysop.
void EditDefaultAccess();

}  // namespace config
