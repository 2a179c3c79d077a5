/*
 * Builds a Run in member order: the settings copy comes first, because the toolkit and the
 * conversion are made from it.
 */
#include "app/run.h"

#include <utility>

namespace app {

Run::Run(const config::ConfigBlock& loaded, std::string programFile_, host::TextConsole& console_)
    : settings(loaded),
      asLoaded(config::SavedPart(loaded)),
      programFile(std::move(programFile_)),
      console(console_),
      toolkit(ui::StartToolkit(settings.Tail.KeyReader)),
      log(console_),
      conversion(settings, log) {}

}  // namespace app
