// SPDX-License-Identifier: MIT
#include "app/run_end.h"

#include "base/run_stop.h"
#include "host/console/text_console.h"
#include "host/files/dos_file.h"

namespace app {

// Opens an old output for its load and ends a run on the screen: FatalStop leaves by throwing
// RunStop, ParkScreenForExit by returning.
bool FileExists(const std::string& name, const char* place, host::DosFile& file) {
    host::OldFile found = host::OldFile::Missing;
    base::CheckDos(host::LookAtOldFile(name, found, file), place);
    return found == host::OldFile::Present;
}

void ParkScreenForExit(const ui::Toolkit& toolkit) {
    host::TextConsole& con = toolkit.Console();
    con.SetWindow(toolkit.fullScreen);
    con.GotoXY(1, toolkit.fullScreen.bottom);
}

void FatalStop(const ui::Toolkit& toolkit, std::string_view message, int exitCode, std::string detail) {
    host::TextConsole& con = toolkit.Console();
    con.ClrScr();
    const host::WindowCorners w = con.Window();
    // Half the length comes off column 40: 20 characters start at 30, and 79 is the longest
    // message that keeps the column at 1.
    con.GotoXY(40 - static_cast<int>(message.size() / 2), (w.bottom - w.top) / 2);
    con.WriteLn(message);
    throw base::RunStop{exitCode, "", std::move(detail)};
}

}  // namespace app
