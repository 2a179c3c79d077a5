// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <utility>

namespace app {

// Builds a run from the loaded settings; members initialise in the header's declaration order, so
// runFiles copies the programFile already moved in, and toolkit and conversion find settings
// ready.
Run::Run(const convert::BoardSettings& loaded, std::string programFile_, host::TextConsole& console_,
         RunLog* logFile_)
    : settings(loaded),
      asLoaded(config::SavedPart(loaded)),
      programFile(std::move(programFile_)),
      runFiles(programFile),
      console(console_),
      toolkit(ui::StartToolkit(console, settings.Tail.KeyReader)),
      logFile(logFile_),
      log(console_, logFile_),
      conversion(settings, log) {
    conversion.Warnings = &warnings;
}

}  // namespace app
