// SPDX-License-Identifier: MIT
#include "app/introduction.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "host/console/text_console.h"
#include "ui/cursor.h"
#include "ui/screen_placement.h"

namespace app {
namespace {

constexpr int BannerPauseMs = 5000;
constexpr char Shade = '\xB0';  // "░"

constexpr std::string_view BannerHead[] = {
    "",
    " KEELSWAP II - or better - IMAIL to RemoteAccess/FrontDoor/QuickBBS/AREAS.BBS",
    "",
};

// The block letters, "#" standing for a shaded cell: every run of shade has a "/" before it,
// and the last row is the letters' shadow.
constexpr std::string_view BlockLetters[] = {
    "    /##  /## /####### /####### /##       /###### /##  /##   /###   /######",
    "    /## /##  /##      /##      /##      /##      /##  /##  /##/##  /##  /##",
    "   /##/##   /##      /##      /##      /##      /##  /## /##  /## /##  /##",
    "   /####    /#####   /#####   /##       /#####  /##/#/## /##  /## /######",
    "  /####    /##      /##      /##           /## /##/#/## /####### /##",
    "  /##/##   /##      /##      /##           /## /####### /##  /## /##",
    " /## /##  /##      /##      /##           /## /###/### /##  /## /##",
    " /##  /## /####### /####### /####### /######  /##  /## /##  /## /##",
    " //   //  ///////  ///////  ///////  //////   //   //  //   //  //",
};

constexpr std::string_view BannerFoot[] = {
    "",
    "                            V e r s i o n   2 . 5 0",
    "",
    "                          (C) Copyright Brenvald, 1994",
    "                         All rights reserved worldwide",
};

constexpr std::string_view IntroductionPage[] = {
    "",
    " This program was written 'cause I was tired writing my message area configu-",
    " ration in every single program I used. So I though, why not convert my perfect",
    " IMAIL configuration to all of my other message area structures.",
    "",
    " This program will take your IMAIL.AR and convert it to one/all of the    ",
    " Following formats : ",
    "",
    " QuickBBS' CONFIG.BBS - RemoteAccess' MESSAGES.RA - FrontDoor's FOLDER.SYS",
    " and AREAS.BBS ",
    "",
    " When first configurated, KEELSWAP will run without demanding you to be   ",
    " there, so it is possible to run it in batch mode.                        ",
    " To update you current configuration, just run KEELSWAP with an /C option ",
    "",
};

// Each product from column 5, its owner from column 23.
constexpr std::string_view CreditsPage[] = {
    "",
    " Thanks to the following people for their great programs : ",
    "",
    "    Product :         Trademark of: ",
    "    ------------      ----------------- ",
    "    IMAIL             its respective owner",
    "    RemoteAccess      its respective owner",
    "    QuickBBS          its respective owner",
    "    FrontDoor         its respective owner",
    "    SuperBBS          its respective owner",
    "    KEELSWAP          Brenvald :-) ",
    "",
};

template <size_t N>
void WriteLines(const std::string_view (&lines)[N]) {
    for (std::string_view line : lines)
        host::Console().WriteLn(line);
}

void WriteBanner() {
    WriteLines(BannerHead);
    for (std::string_view row : BlockLetters) {
        std::string line(row);
        for (char& c : line)
            if (c == '#') c = Shade;
        host::Console().WriteLn(line);
    }
    WriteLines(BannerFoot);
}

// Column 1 of the window row; a row below 1 leaves the cursor on the row it is on.
void StartPageAt(int row) {
    if (row >= 1) host::Console().GotoXY(1, row);
}

}  // namespace

void ShowIntroduction(const ui::Toolkit& toolkit) {
    host::TextConsole& con = host::Console();
    const int r = ui::WorkingWindow(toolkit).bottom;
    StartPageAt((r - 2) / 2 - 8);
    WriteBanner();
    ui::CursorOff();
    con.Delay(BannerPauseMs);
    // Keys typed during the wait (to skip a banner that cannot be skipped) would answer the
    // pages and fields after it unseen: they are dropped. A Ctrl+C among them is answered here.
    con.DiscardKeys();
    con.ClrScr();
    ui::CursorOn(toolkit);
    // The credits follow the introduction on its page where both and the prompt under them
    // fit into the window (35 rows and more); elsewhere (up to 34 rows) they get a page of
    // their own, so that no line scrolls away before the operator has read it.
    const int combinedFirst = std::max((r - 2) / 2 - 13, 1);
    const int windowRows = r - ui::WorkingWindow(toolkit).top + 1;
    const bool creditsApart =
        combinedFirst + static_cast<int>(std::size(IntroductionPage) + std::size(CreditsPage)) > windowRows;
    StartPageAt(creditsApart ? (r - 2) / 2 - 8 : combinedFirst);
    WriteLines(IntroductionPage);
    if (creditsApart) {
        ui::WaitForKey();
        con.ClrScr();
        StartPageAt((r - 2) / 2 - 6);
    }
    WriteLines(CreditsPage);
    ui::WaitForKey();
    con.ClrScr();
}

}  // namespace app
