#include "app/screen_frame.h"

#include "host/text_console.h"
#include "ui/screen_placement.h"

namespace app {

void DrawScreenFrame() {
    host::TextConsole& con = host::Console();
    con.TextColor(15);
    con.TextBackground(0);
    con.SetWindow(ui::WorkingWindow());
    con.ClrScr();
}

}  // namespace app
