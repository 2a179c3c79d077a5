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

namespace {

using testing_support::TempDir;
using Screen = std::vector<std::string>;

std::string TmuxPath() {
    for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux"})
        if (::access(p, X_OK) == 0) return p;
    return "";
}

std::string Dump(const std::vector<std::string>& s) {
    std::string out = "\n";
    for (size_t i = 0; i < s.size(); ++i)
        out += std::to_string(i + 1) + "|" + s[i] + "\n";
    return out;
}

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

// One private tmux server with one 80-column pane running sh in a directory.
class Pane {
  public:
    Pane(const std::string& dir, int rows)
        : socket_("keelswap-setup-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++count_)),
          rows_(rows) {
        const auto r = Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows),
                             "-c", dir, "env", "PS1=$ ", "sh"});
        if (r.exitCode != 0) throw std::runtime_error("tmux new-session failed: " + r.err);
    }
    ~Pane() { Tmux({"kill-server"}); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    testing_support::RunResult Tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {TmuxPath(), "-L", socket_});
        return testing_support::Run(args);
    }
    void Line(const std::string& text) const {
        Tmux({"send-keys", "-l", text});
        Tmux({"send-keys", "Enter"});
    }
    // tmux key names: Enter, Escape, PgDn, M-d, or single characters.
    void Keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args = {"send-keys"};
        args.insert(args.end(), keys.begin(), keys.end());
        Tmux(args);
    }
    void Text(const std::string& text) const { Tmux({"send-keys", "-l", text}); }
    Screen Capture() const {
        Screen rows;
        std::istringstream in(Tmux({"capture-pane", "-p"}).out);
        for (std::string line; std::getline(in, line);)
            rows.push_back(line);
        rows.resize(static_cast<size_t>(rows_));
        return rows;
    }
    // The screen once it satisfies done; a failure and the last screen after a bounded wait.
    Screen WaitFor(const std::function<bool(const Screen&)>& done, const std::string& what) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        Screen screen = Capture();
        while (!done(screen) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            screen = Capture();
        }
        EXPECT_TRUE(done(screen)) << "waited for " << what << Dump(screen);
        return screen;
    }
    // Waits until screen row (1-based) begins with the text.
    Screen WaitRow(int row, const std::string& begins) const {
        return WaitFor([&](const Screen& s) { return Begins(s, row, begins); },
                       "row " + std::to_string(row) + ": " + begins);
    }
    Screen WaitText(const std::string& text) const {
        return WaitFor([&](const Screen& s) { return Shows(s, text); }, text);
    }

  private:
    static inline int count_ = 0;
    std::string socket_;
    int rows_;
};

#define EXPECT_ROW(screen, row, text) EXPECT_TRUE(Begins(screen, row, text)) << "row " << row << Dump(screen)
#define ASSERT_ROW(screen, row, text) ASSERT_TRUE(Begins(screen, row, text)) << "row " << row << Dump(screen)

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
    // default paths are those of the root directory.
    static void Start(const Pane& pane, const std::string& args) {
        pane.Line("env -u IMAIL -u RA -u QUICKBBS -u FD ./keelswap " + args + "; echo \"EXIT=$?\"");
    }
    // The paths screen: IMAIL.AR and MESSAGES.RA typed, CONFIG.BBS off, AREAS.BBS on with its
    // default name, FOLDER.SYS off.
    static void AnswerPaths(const Pane& pane) {
        pane.WaitRow(7, "Name ... : ");
        pane.Keys({"M-d"});
        pane.Text("IMAIL.AR");
        pane.Keys({"Enter"});
        pane.WaitRow(9, "Create RemoteAccess' Messages.RA (Y/n) : ");
        pane.Keys({"Enter"});
        pane.WaitRow(10, "Name ... : ");
        pane.Keys({"M-d"});
        pane.Text("MESSAGES.RA");
        pane.Keys({"Enter", "n", "y"});
        pane.WaitRow(16, "Name ... : AREAS.BBS");
        pane.Keys({"Enter", "n"});
    }

    TempDir dir_;
    std::string exe_ = dir_.File("keelswap");
};

TEST_F(SetupInTerminal, FirstRunSetsUpTheCopyAndConvertsThenRunsUnattendedAndUnderSlashC) {
    {
        Pane pane(dir_.Path(), 25);
        Start(pane, "");
        Screen s = pane.WaitRow(16, "                            V e r s i o n   2 . 5 0");
        EXPECT_ROW(s, 4, " KEELSWAP II - or better - ");
        EXPECT_ROW(s, 6, "    /\u2591\u2591");
        EXPECT_ROW(s, 14, " //");
        EXPECT_NE(s[17].find("Brenvald"), std::string::npos) << Dump(s);
        // The banner goes by itself after its pause; then the introduction waits for a key.
        s = pane.WaitRow(18, "Hit a key to continue... ");
        EXPECT_ROW(s, 4, " This program was written 'cause I was tired writing my message area configu-");
        EXPECT_ROW(s, 16, " To update you current configuration, just run KEELSWAP with an /C option");
        pane.Keys({"Space"});
        s = pane.WaitRow(16, "Hit a key to continue... ");
        EXPECT_ROW(s, 5, " Thanks to the following people for their great programs : ");
        EXPECT_ROW(s, 9, "    IMAIL             its respective owner");
        EXPECT_ROW(s, 14, "    KEELSWAP          Brenvald :-)");
        pane.Keys({"Space"});

        s = pane.WaitRow(4, "Path and names on different area configuration files : ");
        EXPECT_ROW(s, 6, "IMail's configuration file IMAIL.AR .. : ");
        EXPECT_ROW(s, 7, "Name ... : \\" + Field("IMAIL.AR", 67));
        AnswerPaths(pane);

        s = pane.WaitRow(9, "  Read security  : 0");
        EXPECT_ROW(s, 4, " The next security levels are not used directly with RemoteAccess and QuickBBS");
        pane.Keys({"M-d"});
        pane.Text("20");
        pane.Keys({"Enter"});
        pane.WaitRow(11, "  Read flags A   : --------");
        pane.Keys({"Home", "X", "Enter", "Enter", "Enter", "Enter"});
        pane.WaitRow(9, "  Write Security : 0");
        pane.Keys({"Enter", "Enter", "Enter", "Enter", "Enter"});
        pane.WaitRow(9, "  Sysop Security : 0");
        pane.Keys({"M-d"});
        pane.Text("100");
        pane.Keys({"Enter", "Enter", "Enter", "Enter", "Enter"});

        s = pane.WaitRow(7, "                      READ flags and security assignments for group A");
        EXPECT_ROW(s, 9, "                             Security  : 20");
        EXPECT_ROW(s, 10, "                                         12345678");
        EXPECT_ROW(s, 11, "                             Flags A   : x-------");
        EXPECT_ROW(s, 16, "               <ENTER> Edit group      -  <ESC>   Exit and save");
        pane.Keys({"PgDn", "W"});
        s = pane.WaitRow(7, "                     WRITE flags and security assignments for group B");
        EXPECT_ROW(s, 9, "                             Security  : 0");
        pane.Keys({"Enter", "M-d"});
        pane.Text("55");
        pane.Keys({"Enter", "M-d"});
        pane.Text("xx");
        pane.Keys({"Enter", "Enter", "Enter", "Enter"});
        s = pane.WaitRow(11, "                             Flags A   : xx------");
        EXPECT_ROW(s, 9, "                             Security  : 55");
        pane.Keys({"Escape"});

        s = pane.WaitText("EXIT=");
        EXPECT_TRUE(Shows(s, "EXIT=0")) << Dump(s);
        EXPECT_ROW(s, 3, " \u25A0 Reading area configuration from IMAIL.AR");
        EXPECT_TRUE(Shows(s, " \u25A0 Finito!")) << Dump(s);
    }
    EXPECT_TRUE(testing_support::PathExists(dir_.File("MESSAGES.RA")));
    EXPECT_TRUE(testing_support::PathExists(dir_.File("AREAS.BBS")));
    const std::string shown = Show();
    EXPECT_NE(shown.find("configured   1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("imail-ar     IMAIL.AR"), std::string::npos) << shown;
    EXPECT_NE(shown.find("messages-ra  on  MESSAGES.RA"), std::string::npos) << shown;
    EXPECT_NE(shown.find("config-bbs   off"), std::string::npos) << shown;
    EXPECT_NE(shown.find("areas-bbs    on  AREAS.BBS"), std::string::npos) << shown;
    EXPECT_NE(shown.find("group A  read 20/1/0/0/0  write 0/0/0/0/0  sysop 100/0/0/0/0"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("group B  read 20/1/0/0/0  write 55/3/0/0/0  sysop 100/0/0/0/0"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("group Z  read 20/1/0/0/0  write 0/0/0/0/0  sysop 100/0/0/0/0"), std::string::npos)
        << shown;

    // The same copy, started again with no keys and no terminal, converts at once.
    const auto plain = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind(" \u25A0 Reading old areas from MESSAGES.RA", 0), 0u) << plain.out;
    EXPECT_EQ(plain.out.find("This program was written"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(" \u25A0 Finito!"), std::string::npos) << plain.out;

    // Under /C the setup shows the stored values and keeps them on Enter.
    {
        Pane pane(dir_.Path(), 25);
        Start(pane, "/C");
        pane.WaitRow(7, "Name ... : " + Field("IMAIL.AR", 68));
        pane.Keys({"Enter"});
        pane.WaitRow(9, "Create RemoteAccess' Messages.RA (Y/n) : ");
        pane.Keys({"Enter"});
        pane.WaitRow(10, "Name ... : " + Field("MESSAGES.RA", 68));
        pane.Keys({"Enter"});
        pane.WaitRow(12, "Create QuickBBS' Config.BBS .... (y/N) : ");
        pane.Keys({"Enter"});
        pane.WaitRow(15, "Create AREAS.BBS ............... (Y/n) : ");
        pane.Keys({"Enter"});
        pane.WaitRow(16, "Name ... : " + Field("AREAS.BBS", 68));
        pane.Keys({"Enter"});
        pane.WaitRow(18, "Create FrontDoor's FOLDER.SYS .. (y/N) : ");
        pane.Keys({"Enter"});
        Screen s = pane.WaitRow(3, "Do you want to change the global security/flag settings (y/N) : ");
        pane.Keys({"Enter"});
        s = pane.WaitRow(7, "                      READ flags and security assignments for group A");
        EXPECT_ROW(s, 9, "                             Security  : 20");
        pane.Keys({"PgDn", "w"});
        s = pane.WaitRow(7, "                     WRITE flags and security assignments for group B");
        EXPECT_ROW(s, 9, "                             Security  : 55");
        pane.Keys({"Escape"});
        s = pane.WaitText("EXIT=");
        EXPECT_TRUE(Shows(s, " \u25A0 Finito!")) << Dump(s);
        EXPECT_TRUE(Shows(s, "EXIT=0")) << Dump(s);
    }
    const std::string again = Show();
    EXPECT_NE(again.find("group B  read 20/1/0/0/0  write 55/3/0/0/0  sysop 100/0/0/0/0"), std::string::npos)
        << again;
}

TEST_F(SetupInTerminal, FiftyRowsGiveTheCombinedIntroductionPageAndTheSameSetupRowsEvenUnderSlashC) {
    {
        Pane pane(dir_.Path(), 50);
        // A first run with /C: the introduction and the setup once each, then the conversion.
        Start(pane, "/C");
        Screen s = pane.WaitRow(28, "                            V e r s i o n   2 . 5 0");
        EXPECT_ROW(s, 16, " KEELSWAP II - or better - ");
        s = pane.WaitRow(37, "Hit a key to continue... ");
        EXPECT_ROW(s, 11, " This program was written 'cause I was tired writing my message area configu-");
        EXPECT_ROW(s, 26, " Thanks to the following people for their great programs : ");
        EXPECT_ROW(s, 46, "\u2500\u2500\u2500\u2500");
        pane.Keys({"Space"});
        s = pane.WaitRow(4, "Path and names on different area configuration files : ");
        AnswerPaths(pane);
        s = pane.WaitRow(9, "  Read security  : 0");
        for (int i = 0; i < 15; ++i)
            pane.Keys({"Enter"});
        s = pane.WaitRow(7, "                      READ flags and security assignments for group A");
        EXPECT_ROW(s, 19, "               <R> Read     -     <W> Write     -     <S> Sysop");
        pane.Keys({"Escape"});
        s = pane.WaitText("EXIT=");
        EXPECT_TRUE(Shows(s, "EXIT=0")) << Dump(s);
        EXPECT_TRUE(Shows(s, " \u25A0 Finito!")) << Dump(s);
    }
    EXPECT_NE(Show().find("configured   1"), std::string::npos);
    const auto plain = testing_support::Run({exe_}, dir_.Path());
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find(" \u25A0 Finito!"), std::string::npos) << plain.out;
}

}  // namespace
