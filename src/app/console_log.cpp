// SPDX-License-Identifier: MIT
#include "app/console_log.h"

#include "host/console/text_console.h"

namespace app {

void ConsoleLog::Line(std::string_view text) {
    host::Console().WriteLn(text);
    // file_ may be null, the constructor's default; the line then reaches the console alone.
    if (file_ != nullptr) file_->Cp437Line(RunLog::Mark::Information, text);
}

}  // namespace app
