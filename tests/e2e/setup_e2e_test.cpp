// SPDX-License-Identifier: MIT
// A fresh copy of the built keelswap in a real terminal (tmux, 80x25 and 80x50): the
// introduction, the setup screens with typed values, the group access editor, the save into
// the copy and the conversion; then the same copy converting unattended, and under /C
// showing what it stored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/tmux_pane.h"

namespace {

using testing_support::DumpScreen;
using testing_support::Screen;
using testing_support::TempDir;
using testing_support::TmuxPane;
using testing_support::TmuxPath;

// tmux leaves out a row's trailing blanks, so an expected text is compared without its own.
bool Begins(const Screen& s, int row, std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return s[static_cast<size_t>(row - 1)].rfind(text, 0) == 0;
}

bool Shows(const Screen& s, const std::string& text) {
    for (const auto& row : s)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// The screen once it satisfies done; a failure with the last screen after a bounded wait.
Screen Await(const TmuxPane& pane, const std::function<bool(const Screen&)>& done, const std::string& what) {
    const Screen screen = pane.WaitFor(done, 20);
    EXPECT_TRUE(done(screen)) << "waited for " << what << DumpScreen(screen);
    return screen;
}
// Waits until screen row (1-based) begins with the text.
Screen WaitRow(const TmuxPane& pane, int row, const std::string& begins) {
    return Await(
        pane, [&](const Screen& s) { return Begins(s, row, begins); },
        "row " + std::to_string(row) + ": " + begins);
}
Screen WaitText(const TmuxPane& pane, const std::string& text) {
    return Await(
        pane, [&](const Screen& s) { return Shows(s, text); }, text);
}

#define EXPECT_ROW(screen, row, text) \
    EXPECT_TRUE(Begins(screen, row, text)) << "row " << row << DumpScreen(screen)
#define ASSERT_ROW(screen, row, text) \
    ASSERT_TRUE(Begins(screen, row, text)) << "row " << row << DumpScreen(screen)

const std::string SysopZeroRow = "Sysop level 0 makes every caller a sysop [sysop-zero] (press a key)";

const std::string Fill = "\u00B7";  // "·", the field's empty cells as the terminal shows them
std::string Field(const std::string& text, size_t length) {
    std::string cells = text;
    for (size_t n = text.size(); n < length; ++n)
        cells += Fill;
    return cells;
}

class SetupInTerminal : public testing::Test {
  protected:
    void SetUp() override {
        if (TmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
        testing_support::WriteBytes(exe_, testing_support::ReadBytes(KEELSWAP_EXE));
        ::chmod(exe_.c_str(), 0755);
        testing_support::MakeSampleAreas(dir_.File("IMAIL.AR"), 6);
    }
    std::string Show() const { return testing_support::Run({KEELSWAP_CONFIG_EXE, exe_, "--show"}).out; }
    // Starts the copy in the pane without the environment's directories, so the first run's
    // default paths are those of the current directory, written out in full.
    static void Start(const TmuxPane& pane, const std::string& args) {
        pane.Type("env -u IMAIL -u RA -u QUICKBBS -u FD ./keelswap " + args + "; printf \"EXIT=$?\"");
    }
    // The paths screen: IMAIL.AR and MESSAGES.RA typed, CONFIG.BBS off, AREAS.BBS on with its
    // default name in the current directory, FOLDER.SYS off.
    void AnswerPaths(const TmuxPane& pane) const {
        WaitRow(pane, 7, "Name ... : ");
        pane.Keys({"M-d"});
        pane.Text(dir_.File("IMAIL.AR"));
        pane.Keys({"Enter"});
        WaitRow(pane, 9, "Create RemoteAccess' Messages.RA (Y/n) : ");
        pane.Keys({"Enter"});
        WaitRow(pane, 10, "Name ... : ");
        pane.Keys({"M-d"});
        pane.Text(dir_.File("MESSAGES.RA"));
        pane.Keys({"Enter", "n", "y"});
        WaitRow(pane, 16, "Name ... : " + dir_.File("AREAS.BBS"));
        pane.Keys({"Enter", "n"});
    }

    TempDir dir_;
    std::string exe_ = dir_.File("keelswap");
};

TEST_F(SetupInTerminal, FirstRunSetsUpTheCopyAndConvertsThenRunsUnattendedAndUnderSlashC) {
    {
        TmuxPane pane(dir_.Path(), 25);
        Start(pane, "");
        Screen s = WaitRow(pane, 16, "                            V e r s i o n   2 . 5 0");
        EXPECT_ROW(s, 4, " KEELSWAP II - or better - ");
        EXPECT_ROW(s, 6, "    /\u2591\u2591");
        EXPECT_ROW(s, 14, " //");
        EXPECT_NE(s[17].find("Brenvald"), std::string::npos) << DumpScreen(s);
        // Spaces typed to skip the banner, which is shown for five seconds once drawn: dropped
        // when the wait ends, so the introduction stays and the first field is as it was.
        pane.Keys({"Space", "Space", "Space"});
        // The banner goes by itself after its pause; then the introduction waits for a key.
        s = WaitRow(pane, 18, "Hit a key to continue... ");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s = pane.Capture();
        EXPECT_ROW(s, 18, "Hit a key to continue... ");
        EXPECT_ROW(s, 4, " This program was written 'cause I was tired writing my message area configu-");
        EXPECT_ROW(s, 16, " To update you current configuration, just run KEELSWAP with an /C option");
        pane.Keys({"Space"});
        s = WaitRow(pane, 16, "Hit a key to continue... ");
        EXPECT_ROW(s, 5, " Thanks to the following people for their great programs : ");
        EXPECT_ROW(s, 9, "    IMAIL             its respective owner");
        EXPECT_ROW(s, 14, "    KEELSWAP          Brenvald :-)");
        pane.Keys({"Space"});

        s = WaitRow(pane, 4, "Path and names on different area configuration files : ");
        EXPECT_ROW(s, 6, "IMail's configuration file IMAIL.AR .. : ");
        EXPECT_ROW(s, 7, "Name ... : " + Field(dir_.File("IMAIL.AR"), 68));
        AnswerPaths(pane);

        s = WaitRow(pane, 9, "  Read security  : 0");
        EXPECT_ROW(s, 4, " The next security levels are not used directly with RemoteAccess and QuickBBS");
        pane.Keys({"M-d"});
        pane.Text("20");
        pane.Keys({"Enter"});
        WaitRow(pane, 11, "  Read flags A   : --------");
        pane.Keys({"Home", "X", "Enter", "Enter", "Enter", "Enter"});
        WaitRow(pane, 9, "  Write Security : 0");
        pane.Keys({"Enter", "Enter", "Enter", "Enter", "Enter"});
        WaitRow(pane, 9, "  Sysop Security : 0");
        pane.Keys({"M-d"});
        pane.Text("100");
        pane.Keys({"Enter", "Enter", "Enter", "Enter", "Enter"});

        s = WaitRow(pane, 7, "                      READ flags and security assignments for group A");
        EXPECT_ROW(s, 9, "                             Security  : 20");
        EXPECT_ROW(s, 10, "                                         12345678");
        EXPECT_ROW(s, 11, "                             Flags A   : x-------");
        EXPECT_ROW(s, 16, "               <ENTER> Edit group      -  <ESC>   Exit and save");
        pane.Keys({"PgDn", "W"});
        s = WaitRow(pane, 7, "                     WRITE flags and security assignments for group B");
        EXPECT_ROW(s, 9, "                             Security  : 0");
        pane.Keys({"Enter", "M-d"});
        pane.Text("55");
        pane.Keys({"Enter", "M-d"});
        pane.Text("xx");
        pane.Keys({"Enter", "Enter", "Enter", "Enter"});
        s = WaitRow(pane, 11, "                             Flags A   : xx------");
        EXPECT_ROW(s, 9, "                             Security  : 55");
        pane.Keys({"Escape"});

        s = WaitText(pane, "EXIT=");
        EXPECT_TRUE(Shows(s, "EXIT=0")) << DumpScreen(s);
        EXPECT_ROW(s, 3, " \u25A0 Reading area configuration from IMAIL.AR");
        EXPECT_TRUE(Shows(s, " \u25A0 Finito!")) << DumpScreen(s);
        // The shell's output below the frame, on the last row.
        EXPECT_ROW(s, 24, "\u2500\u2500\u2500\u2500");
        EXPECT_ROW(s, 25, "EXIT=0");
    }
    EXPECT_TRUE(testing_support::PathExists(dir_.File("MESSAGES.RA")));
    EXPECT_TRUE(testing_support::PathExists(dir_.File("AREAS.BBS")));
    const std::string shown = Show();
    EXPECT_NE(shown.find("--configured=1\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--imail-ar=" + dir_.File("IMAIL.AR") + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--messages-ra=on\n--messages-ra-path=" + dir_.File("MESSAGES.RA") + "\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("--config-bbs=off\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--areas-bbs=on\n--areas-bbs-path=" + dir_.File("AREAS.BBS") + "\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(
        shown.find("--group=A:read=20/1/0/0/0\n--group=A:write=0/0/0/0/0\n--group=A:sysop=100/0/0/0/0\n"),
        std::string::npos)
        << shown;
    EXPECT_NE(
        shown.find("--group=B:read=20/1/0/0/0\n--group=B:write=55/3/0/0/0\n--group=B:sysop=100/0/0/0/0\n"),
        std::string::npos)
        << shown;
    EXPECT_NE(
        shown.find("--group=Z:read=20/1/0/0/0\n--group=Z:write=0/0/0/0/0\n--group=Z:sysop=100/0/0/0/0\n"),
        std::string::npos)
        << shown;

    // The same copy, started again with no keys and no terminal, converts at once.
    const auto plain = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind(" \u25A0 Reading old areas from MESSAGES.RA", 0), 0u) << plain.out;
    EXPECT_EQ(plain.out.find("This program was written"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(" \u25A0 Finito!"), std::string::npos) << plain.out;

    // Under /C the setup shows the stored values and keeps them on Enter.
    {
        TmuxPane pane(dir_.Path(), 25);
        Start(pane, "/C");
        WaitRow(pane, 7, "Name ... : " + Field(dir_.File("IMAIL.AR"), 68));
        pane.Keys({"Enter"});
        WaitRow(pane, 9, "Create RemoteAccess' Messages.RA (Y/n) : ");
        pane.Keys({"Enter"});
        WaitRow(pane, 10, "Name ... : " + Field(dir_.File("MESSAGES.RA"), 68));
        pane.Keys({"Enter"});
        WaitRow(pane, 12, "Create QuickBBS' Config.BBS .... (y/N) : ");
        pane.Keys({"Enter"});
        WaitRow(pane, 15, "Create AREAS.BBS ............... (Y/n) : ");
        pane.Keys({"Enter"});
        WaitRow(pane, 16, "Name ... : " + Field(dir_.File("AREAS.BBS"), 68));
        pane.Keys({"Enter"});
        WaitRow(pane, 18, "Create FrontDoor's FOLDER.SYS .. (y/N) : ");
        pane.Keys({"Enter"});
        Screen s = WaitRow(pane, 3, "Do you want to change the global security/flag settings (y/N) : ");
        pane.Keys({"Enter"});
        s = WaitRow(pane, 7, "                      READ flags and security assignments for group A");
        EXPECT_ROW(s, 9, "                             Security  : 20");
        pane.Keys({"PgDn", "w"});
        s = WaitRow(pane, 7, "                     WRITE flags and security assignments for group B");
        EXPECT_ROW(s, 9, "                             Security  : 55");
        pane.Keys({"Escape"});
        s = WaitText(pane, "EXIT=");
        EXPECT_TRUE(Shows(s, " \u25A0 Finito!")) << DumpScreen(s);
        EXPECT_TRUE(Shows(s, "EXIT=0")) << DumpScreen(s);
    }
    const std::string again = Show();
    EXPECT_NE(
        again.find("--group=B:read=20/1/0/0/0\n--group=B:write=55/3/0/0/0\n--group=B:sysop=100/0/0/0/0\n"),
        std::string::npos)
        << again;
}

TEST_F(SetupInTerminal, FiftyRowsGiveTheCombinedIntroductionPageAndTheSameSetupRowsEvenUnderSlashC) {
    {
        TmuxPane pane(dir_.Path(), 50);
        // A first run with /C: the introduction and the setup once each, then the conversion.
        Start(pane, "/C");
        Screen s = WaitRow(pane, 28, "                            V e r s i o n   2 . 5 0");
        EXPECT_ROW(s, 16, " KEELSWAP II - or better - ");
        s = WaitRow(pane, 37, "Hit a key to continue... ");
        EXPECT_ROW(s, 11, " This program was written 'cause I was tired writing my message area configu-");
        EXPECT_ROW(s, 26, " Thanks to the following people for their great programs : ");
        EXPECT_ROW(s, 46, "\u2500\u2500\u2500\u2500");
        pane.Keys({"Space"});
        s = WaitRow(pane, 4, "Path and names on different area configuration files : ");
        AnswerPaths(pane);
        s = WaitRow(pane, 9, "  Read security  : 0");
        for (int i = 0; i < 15; ++i)
            pane.Keys({"Enter"});
        // The sysop level left at 0: the warning on the working window's bottom row.
        s = WaitRow(pane, 45, SysopZeroRow);
        EXPECT_ROW(s, 9, "  Sysop Security : 0");
        pane.Keys({"Space"});
        s = WaitRow(pane, 7, "                      READ flags and security assignments for group A");
        EXPECT_ROW(s, 19, "               <R> Read     -     <W> Write     -     <S> Sysop");
        EXPECT_ROW(s, 45, "");
        pane.Keys({"Escape"});
        s = WaitText(pane, "EXIT=");
        EXPECT_TRUE(Shows(s, "EXIT=0")) << DumpScreen(s);
        // The run's warnings of the sysop level 0 that was kept, below the frame.
        EXPECT_TRUE(Shows(s, "keelswap: warning: sysop level 0 (group ")) << DumpScreen(s);
    }
    EXPECT_NE(Show().find("--configured=1\n"), std::string::npos);
    const auto plain = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find(" \u25A0 Finito!"), std::string::npos) << plain.out;
}

// In a terminal too, a setup that could not be saved is refused before anything is drawn.
TEST_F(SetupInTerminal, AReadOnlyCopyIsRefusedBeforeTheFirstScreen) {
    ::chmod(exe_.c_str(), 0555);
    const auto program = testing_support::ReadBytes(exe_);
    TmuxPane pane(dir_.Path(), 25);
    Start(pane, "");
    // The typed line holds "EXIT=" too: wait for the answer itself.
    const Screen s = WaitText(pane, "EXIT=5");
    EXPECT_TRUE(Shows(s, "keelswap: copy keelswap to a directory you can write and run the copy."))
        << DumpScreen(s);
    EXPECT_FALSE(Shows(s, "KEELSWAP")) << DumpScreen(s);
    EXPECT_EQ(testing_support::ReadBytes(exe_), program);
    EXPECT_EQ(testing_support::ListDir(dir_.Path()), (std::vector<std::string>{"IMAIL.AR", "keelswap"}));
}

// Started in a terminal with standard output redirected, the setup says what is wrong
// instead of asking for a terminal it was started in.
TEST_F(SetupInTerminal, ARedirectedStandardOutputIsNamed) {
    const auto program = testing_support::ReadBytes(exe_);
    TmuxPane pane(dir_.Path(), 25);
    for (const std::string& args : {std::string(""), std::string(" /C")}) {
        const std::string marker = "EXIT" + std::to_string(args.size()) + "=";
        pane.Type("./keelswap" + args + " > out.txt; echo " + marker + "$?");
        const Screen s = WaitText(pane, marker + "1");
        EXPECT_TRUE(Shows(s, "keelswap: standard output is redirected (to a file or a pipe), but the setup"))
            << DumpScreen(s);
        EXPECT_TRUE(Shows(s, "start keelswap without redirecting it.")) << DumpScreen(s);
    }
    EXPECT_EQ(testing_support::ReadText(dir_.File("out.txt")), "");
    EXPECT_EQ(testing_support::ReadBytes(exe_), program);
}

// The first run, driven the same way, with the screens at each step: the banner, the
// introduction, the credits, the paths screen at a Y/N question, the default access, the
// group editor, and the end with the shell's answer.
std::vector<Screen> FirstRunScreens(const std::string& dir, int rows) {
    TmuxPane pane(dir, rows);
    pane.Type("env -u IMAIL -u RA -u QUICKBBS -u FD ./keelswap; printf \"EXIT=$?\"");
    // The screen once the row shows the text and the frame's bottom rule stands on row 24, and
    // two captures a moment apart agree: a terminal under load may be caught between the
    // bytes of one paint.
    const auto settled = [&pane](int row, const std::string& begins) {
        Screen s = WaitRow(pane, row, begins);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const Screen again = pane.Capture();
            if (again == s && Begins(s, 24, "\u2500\u2500\u2500\u2500")) break;
            s = again;
        }
        return s;
    };
    std::vector<Screen> shots;
    shots.push_back(settled(16, "                            V e r s i o n   2 . 5 0"));
    shots.push_back(settled(18, "Hit a key to continue... "));
    pane.Keys({"Space"});
    shots.push_back(settled(16, "Hit a key to continue... "));
    pane.Keys({"Space"});
    WaitRow(pane, 7, "Name ... : ");
    pane.Keys({"Enter"});
    shots.push_back(settled(9, "Create RemoteAccess' Messages.RA (Y/n) : "));
    pane.Keys({"Enter", "Enter", "n", "y"});
    WaitRow(pane, 16, "Name ... : ");
    pane.Keys({"Enter", "n"});
    shots.push_back(settled(9, "  Read security  : 0"));
    for (int i = 0; i < 15; ++i)
        pane.Keys({"Enter"});
    shots.push_back(settled(20, SysopZeroRow));
    pane.Keys({"Space"});
    shots.push_back(settled(7, "                      READ flags and security assignments for group A"));
    pane.Keys({"Escape"});
    shots.push_back(WaitText(pane, "EXIT=0"));
    return shots;
}

// On 24 rows the screens are those of 25 rows without the 25th, which the layout leaves
// blank; after the run the line end scrolls by one, so the prompt stands on row 24.
TEST_F(SetupInTerminal, TwentyFourRowsShowTheTwentyFiveRowScreensWithoutTheirBlankLastRow) {
    TempDir other;
    testing_support::WriteBytes(other.File("keelswap"), testing_support::ReadBytes(KEELSWAP_EXE));
    ::chmod(other.File("keelswap").c_str(), 0755);
    testing_support::WriteBytes(other.File("IMAIL.AR"), testing_support::ReadBytes(dir_.File("IMAIL.AR")));
    const std::vector<Screen> full = FirstRunScreens(dir_.Path(), 25);
    const std::vector<Screen> short24 = FirstRunScreens(other.Path(), 24);
    ASSERT_EQ(full.size(), short24.size());
    // The default paths name the directory the copy runs in.
    auto same = [&](std::string row) {
        for (size_t at; (at = row.find(other.Path())) != std::string::npos;)
            row.replace(at, other.Path().size(), dir_.Path());
        return row;
    };
    for (size_t shot = 0; shot + 1 < full.size(); ++shot) {
        EXPECT_EQ(full[shot][24], "") << "row 25 is blank at 25 rows" << DumpScreen(full[shot]);
        for (size_t row = 0; row < 24; ++row)
            EXPECT_EQ(same(short24[shot][row]), full[shot][row])
                << "screen " << shot << ", row " << row + 1 << DumpScreen(short24[shot])
                << DumpScreen(full[shot]);
    }
    // The sysop-zero warning stood on the bottom row of the working window, row 20 on both.
    const Screen& warned = full[5];
    EXPECT_ROW(warned, 20, SysopZeroRow);
    EXPECT_ROW(warned, 9, "  Sysop Security : 0");
    EXPECT_ROW(full[6], 20, "");
    const Screen& end25 = full.back();
    const Screen& end24 = short24.back();
    // Below the frame the run's warnings of the sysop level 0, then the shell's answer.
    EXPECT_TRUE(Shows(end25, "keelswap: warning: sysop level 0 (group ")) << DumpScreen(end25);
    EXPECT_ROW(end25, 25, "EXIT=0");
    for (size_t row = 0; row < 23; ++row)
        EXPECT_EQ(same(end24[row]), end25[row + 1]) << "row " << row + 1 << DumpScreen(end24);
    EXPECT_ROW(end24, 24, "EXIT=0");
    EXPECT_NE(Show().find("--configured=1\n"), std::string::npos);
}

// Ctrl+C asks at the bottom of the working window; Y leaves with 130, the copy as it was and
// nothing written; another key goes back to the field as it stood.
TEST_F(SetupInTerminal, CtrlCLeavesTheSetupWithoutSavingOrGoesBackWhereItWas) {
    const std::string question = "Leave the setup without saving? (y/N)";
    struct Place {
        const char* name;
        bool firstRun;
        std::function<void(const TmuxPane&)> reach;
    };
    const std::vector<Place> places = {
        {"the introduction", true, [](const TmuxPane& p) { WaitRow(p, 18, "Hit a key to continue... "); }},
        {"a path field", false,
         [](const TmuxPane& p) {
             WaitRow(p, 7, "Name ... : ");
             p.Keys({"M-d"});
             p.Text("NEW.AR");
             p.Keys({"Left"});
         }},
        {"a Y/N question", false,
         [](const TmuxPane& p) {
             WaitRow(p, 7, "Name ... : ");
             p.Keys({"Enter"});
             WaitRow(p, 9, "Create RemoteAccess' Messages.RA (Y/n) : ");
         }},
        {"the group editor", false,
         [](const TmuxPane& p) {
             WaitRow(p, 7, "Name ... : ");
             p.Keys({"Enter", "Enter", "Enter", "Enter", "Enter", "Enter"});
             WaitRow(p, 3, "Do you want to change the global security/flag settings (y/N) : ");
             p.Keys({"Enter"});
             WaitRow(p, 7, "                      READ flags and security assignments for group A");
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        TempDir dir;
        const std::string copy = dir.File("keelswap");
        testing_support::WriteBytes(copy, testing_support::ReadBytes(KEELSWAP_EXE));
        ::chmod(copy.c_str(), 0755);
        if (!place.firstRun) {
            ASSERT_EQ(
                testing_support::Run({KEELSWAP_CONFIG_EXE, copy, "--configured", "1", "--imail-ar",
                                      "IMAIL.AR", "--messages-ra", "on", "--messages-ra-path", "MESSAGES.RA"})
                    .exitCode,
                0);
        }
        testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 3);
        const std::vector<uint8_t> before = testing_support::ReadBytes(copy);
        TmuxPane pane(dir.Path(), 25);
        pane.Type(std::string("./keelswap") + (place.firstRun ? "" : " /C") + "; printf \"EXIT=$?\"");
        place.reach(pane);
        const Screen shown = pane.Capture();
        const std::string cursor = pane.Format("#{cursor_x},#{cursor_y}");
        pane.Keys({"C-c"});
        WaitRow(pane, 20, question);
        pane.Keys({"n"});
        const Screen back = Await(
            pane, [&](const Screen& s) { return !Begins(s, 20, question); }, "the question gone");
        EXPECT_EQ(back, shown) << DumpScreen(back);
        EXPECT_EQ(pane.Format("#{cursor_x},#{cursor_y}"), cursor);
        pane.Keys({"C-c"});
        WaitRow(pane, 20, question);
        pane.Keys({"y"});
        const Screen left = WaitText(pane, "EXIT=130");
        EXPECT_TRUE(Shows(left, "keelswap: the setup was left with Ctrl+C")) << DumpScreen(left);
        EXPECT_EQ(testing_support::ReadBytes(copy), before);
        EXPECT_EQ(testing_support::ListDir(dir.Path()), (std::vector<std::string>{"IMAIL.AR", "keelswap"}));
    }
}

}  // namespace

// keelswap --settings FILE /C: the setup screens over the settings file, saved into it (the
// operator's comment and lines kept, what changed appended), never into the program file,
// which may be the installed one.
TEST_F(SetupInTerminal, SlashCOverASettingsFileSavesIntoTheFileEvenFromTheInstalledProgram) {
    const std::string prefix = dir_.File("usr");
    ASSERT_EQ(testing_support::Run({CMAKE_EXE, "--install", BUILD_DIR, "--prefix", prefix}).exitCode, 0);
    const std::string installed = prefix + "/bin/keelswap";
    const auto program = testing_support::ReadBytes(installed);
    const std::string conf = dir_.File("board.conf");
    // The warnings of the shipped sysop level 0 left out, so that the log's end stays on the screen.
    testing_support::WriteText(conf,
                               "# my board\nimail-ar IMAIL.AR\nmessages-ra on\nignore-warning sysop-zero\n");
    {
        TmuxPane pane(dir_.Path(), 25);
        pane.Type(installed + " --settings board.conf /C; printf \"EXIT=$?\"");
        // A relative path of the file is found from the file's directory.
        WaitRow(pane, 7, "Name ... : " + Field(dir_.File("IMAIL.AR"), 68));
        pane.Keys({"Enter"});
        WaitRow(pane, 9, "Create RemoteAccess' Messages.RA (Y/n) : ");
        pane.Keys({"Enter"});
        WaitRow(pane, 10, "Name ... : " + Field(dir_.File("MESSAGES.RA"), 68));
        pane.Keys({"Enter"});
        WaitRow(pane, 12, "Create QuickBBS' Config.BBS .... (y/N) : ");
        pane.Keys({"n"});
        WaitRow(pane, 15, "Create AREAS.BBS ............... (y/N) : ");
        pane.Keys({"y"});
        WaitRow(pane, 16, "Name ... : " + Field(dir_.File("AREAS.BBS"), 68));
        pane.Keys({"Enter"});
        WaitRow(pane, 18, "Create FrontDoor's FOLDER.SYS .. (y/N) : ");
        pane.Keys({"Enter"});
        WaitRow(pane, 3, "Do you want to change the global security/flag settings (y/N) : ");
        pane.Keys({"Enter"});
        WaitRow(pane, 7, "                      READ flags and security assignments for group A");
        pane.Keys({"Escape"});
        const Screen s = WaitText(pane, "EXIT=");
        EXPECT_TRUE(Shows(s, " \u25A0 Finito!")) << DumpScreen(s);
        EXPECT_TRUE(Shows(s, "EXIT=0")) << DumpScreen(s);
    }
    EXPECT_EQ(testing_support::ReadText(conf),
              "# my board\nimail-ar IMAIL.AR\nmessages-ra on\nignore-warning sysop-zero\nareas-bbs on\n");
    EXPECT_TRUE(testing_support::PathExists(dir_.File("AREAS.BBS")));
    EXPECT_EQ(testing_support::ReadBytes(installed), program);
}
