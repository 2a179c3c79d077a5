#include "app/run_end.h"

#include "host/dos_file.h"
#include "host/file_failure.h"
#include "host/run_stop.h"
#include "host/text_console.h"
#include "ui/screen_placement.h"

namespace app {

bool FileExists(const std::string& name) {
    if (name.empty()) return false;
    host::DosFile file;
    const bool opened = file.OpenExisting(name) == 0;
    file.Close();
    host::TakeFileFailure();  // a failure here is an answer, not an error
    return opened;
}

void ParkScreenForExit() {
    host::TextConsole& con = host::Console();
    con.SetWindow(ui::FullScreenWindow);
    con.GotoXY(1, ui::FullScreenWindow.bottom);
}

void EndRun() {
    throw host::RunStop{0, ""};
}

void FatalStop(std::string_view message, int exitCode, std::string detail) {
    host::TextConsole& con = host::Console();
    con.ClrScr();
    const host::WindowCorners w = con.Window();
    con.GotoXY(40 - static_cast<int>(message.size() / 2), (w.bottom - w.top) / 2);
    con.WriteLn(message);
    throw host::RunStop{exitCode, "", std::move(detail)};
}

}  // namespace app
