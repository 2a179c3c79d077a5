// SPDX-License-Identifier: MIT
// A fifth output added through the table alone (tags_list.cpp: TAGS.LST, kept beside the
// block in a settings file) takes part in every place an output does: the commit and its
// journal, the dry run's and --report's report, --backups and --undo, keelswap-config's
// options, the setup screen and the warnings that concern it. Built with KEELSWAP_TAGS_LIST=1
// these tests link the entry and run the test copies of the programs that have it; built with
// 0 the entry is removed, and the same cases, run against the programs themselves, find it in
// none of those places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_flow.h"
#include "app/run.h"
#include "config/shipped_config.h"
#include "convert/outputs.h"
#include "convert/settings_file.h"
#include "host/files/commit_journal.h"
#include "host/system/system_calls.h"
#include "setup/setup_dialog.h"
#include "setup/setup_fixture.h"
#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::PathExists;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// Whether the entry is linked in, and the programs that have it when it is.
constexpr bool Listed = KEELSWAP_TAGS_LIST != 0;
const char* const Keelswap = TAGS_KEELSWAP_EXE;
const char* const KeelswapConfig = TAGS_KEELSWAP_CONFIG_EXE;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Areas of which two share board 1 and one is on board 250.
const std::vector<testing_support::TestArea> FirstAreas = {
    {"ECHO.ONE", "One", 1, 'A'}, {"ECHO.TWO", "Two", 1, 'A'}, {"ECHO.BIG", "Big", 250, 'A'}};
const std::vector<testing_support::TestArea> SecondAreas = {{"ECHO.NEW", "New", 2, 'A'}};

// A board in a directory of its own run from board.conf: AREAS.BBS on, and the list of tags on
// where the programs know it (a file that names it is refused by those that do not).
class Board {
  public:
    Board() {
        testing_support::WriteAreas(dir_.File("IMAIL.AR"), FirstAreas);
        WriteText(Conf(), std::string("imail-ar IMAIL.AR\nareas-bbs on\nareas-bbs-path AREAS.BBS\n") +
                              (Listed ? "tags-list on\ntags-list-path TAGS.LST\n" : ""));
    }
    std::string Conf() const { return dir_.File("board.conf"); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    const std::string& Dir() const { return dir_.Path(); }
    testing_support::RunResult Run(std::vector<std::string> options) const {
        options.insert(options.begin(), {Keelswap, "--settings", Conf()});
        return testing_support::Run(options, "/");
    }

  private:
    TempDir dir_;
};

// The names in the board's directory that begin with prefix.
std::vector<std::string> NamesBeginning(const Board& board, const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& name : ListDir(board.Dir()))
        if (name.starts_with(prefix)) names.push_back(name);
    return names;
}

// keelswap-config offers the switch and the path, for settings files only, lists it among the
// outputs and sets it in a settings file; a program that does not know it refuses it as it
// does any unknown option. keelswap's usage names it among what a run writes.
TEST(FifthOutput, KeelswapConfigOffersItsSwitchAndPathForSettingsFiles) {
    const auto usage = testing_support::Run({Keelswap, "--help"});
    EXPECT_EQ(Has(usage.out, "FOLDER.SYS, AREAS.BBS and TAGS.LST."), Listed) << usage.out;
    const auto help = testing_support::Run({KeelswapConfig, "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(Has(help.out, "--tags-list on|off"), Listed) << help.out;
    EXPECT_EQ(Has(help.out, "--tags-list-path PATH"), Listed) << help.out;
    EXPECT_EQ(Has(help.out, "TAGS.LST"), Listed) << help.out;
    const auto listed = testing_support::Run({KeelswapConfig, "--outputs"});
    EXPECT_EQ(Has(listed.out, "AREAS.BBS areas-bbs pass\nTAGS.LST tags-list pass\n"), Listed) << listed.out;
    Board board;
    const auto set = testing_support::Run({KeelswapConfig, board.Conf(), "--tags-list", "off"});
    EXPECT_EQ(set.exitCode == 0, Listed) << set.err;
    EXPECT_EQ(Has(ReadText(board.Conf()), "tags-list off"), Listed);
}

// A dry run reports the file it would create and makes none; a real run with --report reports
// it as created, writes it through the run's set and logs it.
TEST(FifthOutput, TheDryRunAndTheReportNameIt) {
    Board board;
    const auto dry = board.Run({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(Has(dry.out, "TAGS.LST"), Listed) << dry.out;
    EXPECT_TRUE(Has(dry.out, "AREAS.BBS")) << dry.out;
    EXPECT_FALSE(PathExists(board.File("TAGS.LST")));
    const auto real = board.Run({"--report"});
    ASSERT_EQ(real.exitCode, 0) << real.err;
    EXPECT_EQ(Has(real.out, "TAGS.LST"), Listed) << real.out;
    EXPECT_EQ(PathExists(board.File("TAGS.LST")), Listed);
    if (Listed) {
        EXPECT_EQ(ReadText(board.File("TAGS.LST")), "ECHO.ONE\nECHO.TWO\nECHO.BIG\n");
    }
    EXPECT_TRUE(PathExists(board.File("AREAS.BBS")));
}

// --backups keeps the old list with the other outputs' old files, and --undo puts it back.
TEST(FifthOutput, BackupsKeepItAndUndoPutsItBack) {
    Board board;
    ASSERT_EQ(board.Run({"--backups", "2"}).exitCode, 0);
    testing_support::WriteAreas(board.File("IMAIL.AR"), SecondAreas);
    const auto second = board.Run({"--backups", "2"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(NamesBeginning(board, "TAGS.LST.keelswap-").size(), Listed ? 1U : 0U);
    EXPECT_EQ(NamesBeginning(board, "AREAS.BBS.keelswap-").size(), 1U);
    if (Listed) {
        EXPECT_EQ(ReadText(board.File("TAGS.LST")), "ECHO.NEW\n");
    }
    const auto undo = board.Run({"--undo"});
    ASSERT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(Has(undo.out + undo.err, "TAGS.LST"), Listed) << undo.out << undo.err;
    EXPECT_EQ(PathExists(board.File("TAGS.LST")), Listed);
    if (Listed) {
        EXPECT_EQ(ReadText(board.File("TAGS.LST")), "ECHO.ONE\nECHO.TWO\nECHO.BIG\n");
    }
}

// The warnings on boards name it among the outputs that list every area: as naming a shared
// board as often as its areas, and as holding a board above 200.
TEST(FifthOutput, TheWarningsOnBoardsNameIt) {
    Board board;
    const auto run = board.Run({"--dry-run"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "AREAS.BBS names the board 2 times")) << run.err;
    EXPECT_EQ(Has(run.err, "TAGS.LST names the board 2 times"), Listed) << run.err;
    EXPECT_TRUE(Has(run.err, Listed ? "goes to AREAS.BBS and TAGS.LST only" : "goes to AREAS.BBS only"))
        << run.err;
}

// Stands in for the system and keeps what the journal held at the first rename of an output,
// when the journal is whole and nothing has moved yet.
class JournalAtFirstRename : public host::SystemCalls {
  public:
    explicit JournalAtFirstRename(std::string journal) : journal_(std::move(journal)) {
        host::UseSystemCalls(this);
    }
    ~JournalAtFirstRename() override { host::UseSystemCalls(nullptr); }
    JournalAtFirstRename(const JournalAtFirstRename&) = delete;
    JournalAtFirstRename& operator=(const JournalAtFirstRename&) = delete;
    int Renameat(int fromDir, const char* from, int toDir, const char* to) override {
        if (seen.empty() && PathExists(journal_)) seen = ReadText(journal_);
        return host::SystemCalls::Renameat(fromDir, from, toDir, to);
    }
    std::string seen;

  private:
    std::string journal_;
};

// The run's one commit puts it in place with the other outputs, recorded in the same journal.
TEST(FifthOutput, TheCommitAndItsJournalTakeIt) {
    TempDir dir;
    testing_support::WriteAreas(dir.File("IMAIL.AR"), FirstAreas);
    convert::BoardSettings settings = config::ShippedConfigBlock();
    settings.Configured = 1;
    settings.ImailArPath.Set(dir.File("IMAIL.AR"));
    for (const convert::Output& output : convert::Outputs()) {
        output.Switch(settings) = 0;
        output.PathOf(settings).Set(dir.File(output.name));
    }
    settings.MakeAreasBbs = 1;
    if (const convert::Output* tags = convert::OutputNamed("TAGS.LST")) tags->Switch(settings) = 1;
    EXPECT_EQ(convert::OutputNamed("TAGS.LST") != nullptr, Listed);
    testing_support::UseHeadlessConsole();
    app::Run run(settings, "", testing_support::TestConsole());
    run.runFiles = dir.File("board");
    app::RunOutcome outcome;
    {
        JournalAtFirstRename journal(host::JournalPath(run.runFiles));
        ASSERT_EQ(app::RunConversion(run, {}, outcome), 0);
        ASSERT_FALSE(journal.seen.empty());
        EXPECT_TRUE(Has(journal.seen, "AREAS.BBS")) << journal.seen;
        EXPECT_EQ(Has(journal.seen, "TAGS.LST"), Listed) << journal.seen;
    }
    std::vector<std::string> names;
    for (const host::ReplacementSet::Entry& entry : run.conversion.Replacements.Entries())
        names.push_back(entry.name);
    EXPECT_EQ(names, Listed ? (std::vector<std::string>{"AREAS.BBS", "TAGS.LST"})
                            : (std::vector<std::string>{"AREAS.BBS"}));
    EXPECT_EQ(PathExists(dir.File("TAGS.LST")), Listed);
    EXPECT_FALSE(PathExists(host::JournalPath(run.runFiles)));
}

class FifthOutputSetup : public setup_testing::SetupScreenTest {};

// The setup of a settings file asks for it below the four, each question two rows apart so
// that the fifth fits above the footer; without it the four keep their three rows each. The
// setup of a program file, which cannot hold it, does not ask.
TEST_F(FifthOutputSetup, TheSetupOfASettingsFileAsksForIt) {
    struct Case {
        bool besideToo;
        std::vector<int> rows;  // of the questions, in the screen's order
    };
    const bool asked = Listed;
    TempDir areas;
    testing_support::WriteAreas(areas.File("IMAIL.AR"), FirstAreas);
    const Case cases[] = {
        {true, asked ? std::vector<int>{9, 11, 13, 15, 17} : std::vector<int>{9, 12, 15, 18}},
        {false, {9, 12, 15, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.besideToo ? "settings file" : "program file");
        settings_ = config::ShippedConfigBlock();
        // Paths the setup finds nothing to say of: IMAIL.AR there, the outputs' bare names.
        settings_.ImailArPath.Set(areas.File("IMAIL.AR"));
        for (const convert::Output& output : convert::Outputs())
            output.PathOf(settings_).Set(output.name);
        if (const convert::Output* tags = convert::OutputNamed("TAGS.LST")) tags->Switch(settings_) = 1;
        StartScreen(25);
        // IMAIL.AR's path, then each question as it stands; a switched-on output's path too.
        size_t keys = 1;
        for (const convert::Output* output : convert::OutputsInSetupOrder())
            if (c.besideToo || output->InBlock()) keys += output->On(settings_) ? 2 : 1;
        Push(setup_testing::Word::Enter, static_cast<int>(keys));
        testing_support::TestConsole().SetWindow(toolkit_.fullScreen);
        setup::EditPathsAndOutputs(toolkit_, settings_, c.besideToo);
        EXPECT_TRUE(recorder_->ScriptEmpty());
        const setup_testing::Shot& screen = AtKey(KeysTaken() - 1);
        const char* questions[] = {"Create RemoteAccess' Messages.RA", "Create QuickBBS' Config.BBS",
                                   "Create AREAS.BBS", "Create FrontDoor's FOLDER.SYS",
                                   "Create the list of tags"};
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_TRUE(screen.Row(c.rows[i]).starts_with(questions[i]))
                << c.rows[i] << ": " << screen.Row(c.rows[i]);
        bool tagsShown = false;
        for (int row = 1; row <= 25; ++row)
            tagsShown = tagsShown || Has(screen.Row(row), "list of tags");
        EXPECT_EQ(tagsShown, Listed && c.besideToo);
        if (Listed && c.besideToo) {
            EXPECT_TRUE(screen.Row(18).starts_with("Name ... : TAGS.LST"));
        }
    }
}

// A run of a settings file asked to set up (/C) asks for it, saves the answer into the file
// and then writes it.
TEST(FifthOutput, TheSetupOfARunFromASettingsFileSavesItsAnswer) {
    TempDir dir;
    testing_support::WriteAreas(dir.File("IMAIL.AR"), FirstAreas);
    const std::string conf = dir.File("board.conf");
    WriteText(conf, std::string("imail-ar IMAIL.AR\nareas-bbs on\nareas-bbs-path AREAS.BBS\n") +
                        (Listed ? "tags-list off\ntags-list-path TAGS.LST\n" : ""));
    convert::SettingsFile file;
    ASSERT_EQ(convert::ReadSettingsFile(conf, true, true, file).code, 0);
    setup_testing::ScreenRecorder& screen = setup_testing::UseScreenRecorder(25);
    // IMAIL.AR's path; MESSAGES.RA and CONFIG.BBS off; AREAS.BBS on and its path; FOLDER.SYS off;
    // then the list of tags switched on, and its path.
    using namespace key_script;
    Keys keys = Times(Word::Enter, 6);
    if (Listed) keys = keys + Typed("Y") + Keys{Word::Enter};
    for (const uint16_t key : keys)
        screen.PushKey(key);
    app::Run run(file.settings.block, "", testing_support::TestConsole());
    run.settingsFile = &file;
    run.runFiles = convert::RunFilesPath(file);
    app::Arguments args;
    args.setup = true;
    app::RunOutcome outcome;
    ASSERT_EQ(app::RunConversion(run, args, outcome), 0);
    EXPECT_TRUE(screen.ScriptEmpty());
    const std::string saved = ReadText(conf);
    EXPECT_EQ(Has(saved, "tags-list on\n"), Listed) << saved;
    EXPECT_EQ(Has(saved, "tags-list"), Listed) << saved;
    EXPECT_EQ(PathExists(dir.File("TAGS.LST")), Listed);
    EXPECT_TRUE(PathExists(dir.File("AREAS.BBS")));
}

// The real table's questions fit at 24 rows with their three rows each, five at two, and the
// table with the added entry gives each question a place of its own above the footer.
TEST(FifthOutput, TheSetupRowsComeFromTheNumberOfQuestions) {
    EXPECT_EQ(convert::SetupRowsEach(4), 3);
    EXPECT_EQ(convert::SetupRowsEach(5), 2);
    EXPECT_TRUE(convert::SetupPlacesFit(convert::Outputs()));
    EXPECT_FALSE(convert::SetupQuestionsFit(7));
}

}  // namespace
