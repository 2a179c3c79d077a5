#pragma once
// SPDX-License-Identifier: MIT
// The setup dialog: the paths and outputs, the default access, the group access editor and
// the save of the block into the program file.

#include <functional>
#include <optional>
#include <string>

#include "config/config_block.h"
#include "config/save_config.h"
#include "convert/outputs.h"
#include "ui/toolkit.h"

namespace setup {

// The whole setup on the settings, which are then saved into the program file at
// programFile whose block was loaded as loaded (see SaveIntoProgramFile); returns with the
// working window current and empty. beforeSave, when given, is called once the answers are
// in and before the save (the run takes its locks there).
// The outputs kept beside the block are not asked for: a program file cannot hold them.
void RunSetup(const ui::Toolkit& toolkit, convert::BoardSettings& settings, const std::string& programFile,
              config::SavedBytes& loaded, const std::function<void()>& beforeSave = {});
// The same with the save given: save is called with the settings once the answers are in,
// after beforeSave (a settings file's save, which holds every output: besideToo).
void RunSetup(const ui::Toolkit& toolkit, convert::BoardSettings& settings,
              const std::function<void(const convert::BoardSettings&)>& save, bool besideToo,
              const std::function<void()>& beforeSave = {});

// Saves the settings into the program file at programFile (see config::SaveConfigTo; shown
// is the file as the screens began). Where the file holds no block, the message in the
// current window and the end of the run with config::NoBlockExitCode, nothing written.
void SaveIntoProgramFile(const ui::Toolkit& toolkit, const config::ConfigBlock& settings,
                         const std::string& programFile, config::SavedBytes& loaded,
                         const std::optional<host::FileIdentity>& shown = std::nullopt);

// The paths and outputs screen: IMAIL.AR, then each output's Y/N and, when on, its path; the
// outputs kept beside the block too with besideToo.
void EditPathsAndOutputs(const ui::Toolkit& toolkit, convert::BoardSettings& settings,
                         bool besideToo = false);
// The default access screen: level and four flag bytes for Read, Write and Sysop.
void EditDefaultAccess(const ui::Toolkit& toolkit, config::ConfigBlock& settings);

}  // namespace setup
