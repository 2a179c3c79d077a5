// SPDX-License-Identifier: MIT
#include "app/screen_frame.h"

#include <string>
#include <string_view>

#include "host/console/text_console.h"
#include "ui/screen_placement.h"

namespace app {
namespace {

// Draws the fixed frame of the 80-column screen: a title and a rule on top, a footer of four rows
// at the bottom. The working window is set last, so that its clearing leaves the frame standing.
constexpr uint8_t White = 15, LightGrey = 7, Black = 0;
constexpr int Width = 80;

constexpr std::string_view TitlePieces[] = {"KEELSWAP", " converter II v", "2.5 ", "     by Brenvald"};
constexpr std::string_view OwnershipLine =
    "    KEELSWAP converter II is written by Brenvald, who holds all rights to it.   ";
constexpr std::string_view ContactLine =
    "   Questions and reports reach Brenvald through the echomail of your network.   ";
// The footer moves from row to row by filling each one; a line of another length would shift all
// that follow.
static_assert(OwnershipLine.size() == Width && ContactLine.size() == Width);

const std::string Rule(Width, '\xC4');

}  // namespace

void DrawScreenFrame(const ui::Toolkit& toolkit) {
    host::TextConsole& con = toolkit.Console();
    con.TextColor(White);
    con.TextBackground(Black);
    con.ClrScr();
    con.GotoXY(1, 1);
    con.TextColor(LightGrey);
    for (std::string_view piece : TitlePieces)
        con.Write(piece);
    con.TextColor(White);
    con.GotoXY(1, 2);
    con.Write(Rule);
    // Each footer line fills the 80 columns, so the next one begins a row lower by itself.
    con.GotoXY(1, toolkit.fullScreen.bottom - 3);
    // With the bottom at row 25 this rule lies on row 22.
    con.Write(Rule);
    con.TextColor(LightGrey);
    con.Write(OwnershipLine);
    con.Write(ContactLine);
    con.TextColor(White);
    con.Write(Rule);
    con.SetWindow(ui::WorkingWindow(toolkit));
    con.ClrScr();
}

}  // namespace app
