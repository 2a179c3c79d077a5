// SPDX-License-Identifier: MIT
// A board run from a settings file (keelswap --settings FILE): a bad file stops with 78 at its
// line before anything is touched; a file that another user could have written is refused
// with 5; a program file's block exported, read back and imported gives the same outputs and
// settings; and the installed program, never written, runs boards side by side, each locked
// and keeping its generations in its own state directory, for the state directory's owner only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_marker.h"
#include "config/shipped_config.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

constexpr uid_t Nobody = 65534;
constexpr uid_t OtherUser = 65533;

// A board in dir: its IMAIL.AR and a settings file board.conf that writes MESSAGES.RA and
// AREAS.BBS beside it (relative paths: found from the file's directory), with more lines.
std::string Board(const std::string& dir, const std::string& more = "", int areas = 12) {
    testing_support::MakeSampleAreas(dir + "/IMAIL.AR", areas);
    const std::string conf = dir + "/board.conf";
    WriteText(conf, "# a board\nmessages-ra on\nareas-bbs on\n" + more);
    return conf;
}

struct BadFile {
    std::string lines;
    std::string error;  // after "board.conf:"
};

// An unknown name, a bad value, a repeated key, an action and a malformed quote: 78 naming
// FILE:LINE, from the run, from --check and from an edit, and nothing touched.
TEST(SettingsFile, ABadLineStopsWith78AtItsLineAndNothingIsTouched) {
    const BadFile cases[] = {
        {"folder-sys-pth x\n", "4: unknown setting 'folder-sys-pth'"},
        {"backups many\n", "4: backups: 'many' is not a number from 0 to 99"},
        {"\nmessages-ra off\n", "5: 'messages-ra' is given twice, first on line 2"},
        {"groups-from-default\n", "4: 'groups-from-default' cannot stand in a settings file"},
        {"imail-ar \"IMAIL.AR\n", "4: imail-ar: the quoted value has no closing quote"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.lines);
        TempDir dir;
        const std::string conf = Board(dir.Path(), c.lines);
        const std::string text = ReadText(conf);
        const auto run =
            testing_support::Run({KEELSWAP_EXE, "--settings", conf, "--log", dir.File("run.log")}, "/");
        EXPECT_EQ(run.exitCode, 78);
        EXPECT_NE(run.err.find("keelswap: " + conf + ":" + c.error), std::string::npos) << run.err;
        const auto check = testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--check"});
        EXPECT_EQ(check.exitCode, 78);
        EXPECT_NE(check.err.find(conf + ":" + c.error), std::string::npos) << check.err;
        const auto edit = testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--folder-sys", "on"});
        EXPECT_EQ(edit.exitCode, 78);
        EXPECT_EQ(ReadText(conf), text);
        // No output, no log file, no lock.
        EXPECT_EQ(testing_support::ListDir(dir.Path()), (std::vector<std::string>{"IMAIL.AR", "board.conf"}));
        EXPECT_FALSE(PathExists(conf + ".lock"));
    }
    TempDir good;
    EXPECT_EQ(testing_support::Run({KEELSWAP_CONFIG_EXE, Board(good.Path(), "wait 3\n"), "--check"}).exitCode,
              0);
    // A state directory that is not there is 78 as well, naming it and the setting.
    const std::string conf = Board(good.Path(), "state-directory gone\n");
    const auto gone = testing_support::Run({KEELSWAP_EXE, "--settings", conf});
    EXPECT_EQ(gone.exitCode, 78);
    EXPECT_NE(gone.err.find("the state directory " + good.File("gone") +
                            ", where the runs keep their lock and "
                            "generations, is not a directory there: make it, or set state-directory "
                            "/var/lib/keelswap/board in " +
                            conf),
              std::string::npos)
        << gone.err;
    EXPECT_FALSE(PathExists(good.File("MESSAGES.RA")));
}

// Run as root, a settings file is read only when nobody but root could have written it or
// the directories on its way: each of these is refused with 5 before anything is touched.
TEST(SettingsFile, AsRootAFileThatAnotherUserCouldWriteIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "other users' files can only be made as root";
    struct TrustCase {
        const char* what;
        const char* refusal;
        // Makes the settings file's place under the test's directory; returns the path to run.
        std::function<std::string(const std::string& dir, const std::string& text)> make;
    };
    const auto put = [](const std::string& path, const std::string& text, uid_t owner, mode_t mode) {
        WriteText(path, text);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    const auto directory = [](const std::string& path, uid_t owner, mode_t mode) {
        fs::create_directory(path);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    };
    const TrustCase cases[] = {
        {"a file of another user", "belongs to nobody",
         [&](const std::string& d, const std::string& t) { return put(d + "/board.conf", t, Nobody, 0644); }},
        {"a file others may write", "is writable by others (mode 0666)",
         [&](const std::string& d, const std::string& t) { return put(d + "/board.conf", t, 0, 0666); }},
        {"a file with two links", "has 2 links",
         [&](const std::string& d, const std::string& t) {
             put(d + "/board.conf", t, 0, 0644);
             EXPECT_EQ(::link((d + "/board.conf").c_str(), (d + "/second").c_str()), 0);
             return d + "/board.conf";
         }},
        {"another user's link to root's file", "a link of another user",
         [&](const std::string& d, const std::string& t) {
             put(d + "/board.conf", t, 0, 0644);
             EXPECT_EQ(::symlink("board.conf", (d + "/link.conf").c_str()), 0);
             EXPECT_EQ(::lchown((d + "/link.conf").c_str(), Nobody, Nobody), 0);
             return d + "/link.conf";
         }},
        {"a sticky directory of another user", "belongs to nobody",
         [&](const std::string& d, const std::string& t) {
             directory(d + "/sticky", Nobody, 01777);
             return put(d + "/sticky/board.conf", t, 0, 0644);
         }},
        {"a directory others may write", "is writable by others (mode 0777)",
         [&](const std::string& d, const std::string& t) {
             directory(d + "/open", 0, 0777);
             return put(d + "/open/board.conf", t, 0, 0644);
         }},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir.File("board"));
        testing_support::MakeSampleAreas(dir.File("board/IMAIL.AR"), 5);
        const std::string text = "imail-ar " + dir.File("board/IMAIL.AR") +
                                 "\nareas-bbs on\nareas-bbs-path " + dir.File("board/AREAS.BBS") +
                                 "\nstate-directory " + dir.File("board") + "\n";
        const std::string conf = c.make(dir.Path(), text);
        const auto r = testing_support::Run({KEELSWAP_EXE, "--settings", conf});
        EXPECT_EQ(r.exitCode, 5) << r.err;
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        EXPECT_EQ(testing_support::ListDir(dir.File("board")), std::vector<std::string>{"IMAIL.AR"});
        EXPECT_FALSE(PathExists(dir.File("board/board.conf.lock")));
    }
    // A state directory that others may write, sticky or not, would let them plant its lock
    // or a manifest.
    for (const mode_t mode : {mode_t{01777}, mode_t{0777}}) {
        TempDir dir;
        fs::create_directory(dir.File("state"));
        ASSERT_EQ(::chmod(dir.File("state").c_str(), mode), 0);
        const std::string conf = Board(dir.Path(), "state-directory state\n");
        const auto r = testing_support::Run({KEELSWAP_EXE, "--settings", conf});
        EXPECT_EQ(r.exitCode, 5) << r.err;
        EXPECT_NE(r.err.find("the state directory is not to be trusted: " + dir.File("state") +
                             " is writable by others"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(PathExists(dir.File("MESSAGES.RA")));
        EXPECT_FALSE(PathExists(dir.File("state/board.conf.lock")));
    }
    // Root's file in root's sticky directory, as under /tmp, is root's own.
    TempDir dir;
    fs::create_directory(dir.File("tmp"));
    ASSERT_EQ(::chmod(dir.File("tmp").c_str(), 01777), 0);
    fs::create_directory(dir.File("tmp/board"));
    const std::string conf = Board(dir.File("tmp/board"));
    const auto r = testing_support::Run({KEELSWAP_EXE, "--settings", conf});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(PathExists(dir.File("tmp/board/AREAS.BBS")));
}

using testing_support::Lines;

std::vector<std::string> WithoutComments(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("#"); });
    return lines;
}

// A program file's block as a settings file: the run from it, started elsewhere, writes the
// program file's outputs byte for byte; its import into a fresh copy gives the same block
// and the same --show; an edit changes its one line.
TEST(SettingsFile, AnExportedBlockRunsImportsAndEditsAsTheProgramFile) {
    TempDir dir;
    fs::create_directory(dir.File("board"));
    fs::create_directory(dir.File("board/out"));
    fs::create_directory(dir.File("conf"));
    testing_support::MakeSampleAreas(dir.File("board/IMAIL.AR"), 40);
    // Relative paths, which the program file's run finds from its current directory.
    const std::string program = testing_support::ConfiguredCopy(dir.Path(),
                                                                {"--configured",
                                                                 "1",
                                                                 "--imail-ar",
                                                                 "IMAIL.AR",
                                                                 "--messages-ra",
                                                                 "on",
                                                                 "--messages-ra-path",
                                                                 "out/MESSAGES.RA",
                                                                 "--areas-bbs",
                                                                 "on",
                                                                 "--areas-bbs-path",
                                                                 "out\\AREAS.BBS",
                                                                 "--folder-sys",
                                                                 "on",
                                                                 "--folder-sys-path",
                                                                 "out/FOLDER.SYS",
                                                                 "--default",
                                                                 "read=10/1/0/0/0",
                                                                 "--default",
                                                                 "write=20",
                                                                 "--group",
                                                                 "C:sysop=-5/0/0/0/128"},
                                                                testing_support::Paths::AsGiven);
    ASSERT_EQ(testing_support::Run({program}, dir.File("board")).exitCode, 0);
    std::vector<std::vector<uint8_t>> written;
    for (const char* name : {"MESSAGES.RA", "AREAS.BBS", "FOLDER.SYS"}) {
        written.push_back(ReadBytes(dir.File("board/out/") + name));
        ::unlink((dir.File("board/out/") + name).c_str());
    }

    const auto exported = testing_support::Run({KEELSWAP_CONFIG_EXE, program, "--export"}, dir.File("board"));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_NE(
        exported.out.find(
            "# imail-ar, messages-ra-path, config-bbs-path, areas-bbs-path, folder-sys-path: relative in the "
            "program file, written as found from " +
            dir.File("board")),
        std::string::npos)
        << exported.out;
    EXPECT_NE(exported.out.find("\nmessages-ra-path " + dir.File("board") + "/out/MESSAGES.RA\n"),
              std::string::npos);
    const std::string conf = dir.File("conf/board.conf");
    WriteText(conf, exported.out);
    const auto run = testing_support::Run({KEELSWAP_EXE, "--settings", conf}, "/");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    size_t i = 0;
    for (const char* name : {"MESSAGES.RA", "AREAS.BBS", "FOLDER.SYS"})
        EXPECT_EQ(ReadBytes(dir.File("board/out/") + name), written[i++]) << name;
    EXPECT_TRUE(PathExists(conf + ".lock"));

    fs::create_directory(dir.File("fresh"));
    const std::string fresh = testing_support::ConfiguredCopy(dir.File("fresh"), {});
    const auto imported = testing_support::Run({KEELSWAP_CONFIG_EXE, fresh, "--import", conf});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    const std::string shown = testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--show"}).out;
    EXPECT_EQ(testing_support::Run({KEELSWAP_CONFIG_EXE, fresh, "--show"}).out, shown);
    // Its paths made absolute, the program file's own --show.
    std::string programShown = testing_support::Run({KEELSWAP_CONFIG_EXE, program, "--show"}).out;
    for (const char* path : {"--imail-ar=", "--messages-ra-path=", "--config-bbs-path=", "--areas-bbs-path=",
                             "--folder-sys-path="}) {
        const size_t at = programShown.find(path) + std::string(path).size();
        programShown.insert(at, dir.File("board") + "/");
    }
    EXPECT_EQ(shown, programShown);
    // Exported again, the fresh copy gives the same settings.
    const std::string again = testing_support::Run({KEELSWAP_CONFIG_EXE, fresh, "--export"}).out;
    EXPECT_EQ(WithoutComments(again), WithoutComments(exported.out));

    // One setting edited: its line changes in place, a new one is appended, the rest stays.
    WriteText(conf, "# my board\n" + exported.out);
    const std::vector<std::string> before = Lines(ReadText(conf));
    const auto edited =
        testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--areas-bbs", "off", "--backups", "2"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    std::vector<std::string> expected = before;
    for (std::string& line : expected)
        if (line == "areas-bbs on") line = "areas-bbs off";
    expected.push_back("backups 2");
    EXPECT_EQ(Lines(ReadText(conf)), expected);
}

// The export of a block imported into a fresh copy gives that copy the same program file.
// A block cannot hold the run options, nor a path relative to a settings file's directory:
// --import names each and writes nothing.
TEST(SettingsFile, AnImportGivesTheSameBlockAndRefusesWhatTheBlockCannotHold) {
    TempDir dir;
    fs::create_directory(dir.File("old"));
    fs::create_directory(dir.File("new"));
    const std::string old = testing_support::ConfiguredCopy(
        dir.File("old"),
        {"--configured", "1", "--imail-ar", "/im ail/IMAIL.AR ", "--config-bbs", "on", "--config-bbs-path",
         "", "--messages-ra-path", "/ra/MESSAGES.RA", "--areas-bbs-path", "\\AREAS.BBS", "--folder-sys-path",
         "/fd/\\x\\\"F\"", "--group", "Z:write=65535/255/0/1/2", "--default", "sysop=-32768"});
    const std::string fresh = testing_support::ConfiguredCopy(dir.File("new"), {});
    const auto exported = testing_support::Run({KEELSWAP_CONFIG_EXE, old, "--export"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    WriteText(dir.File("old.conf"), exported.out);
    ASSERT_EQ(testing_support::Run({KEELSWAP_CONFIG_EXE, fresh, "--import", dir.File("old.conf")}).exitCode,
              0);
    EXPECT_EQ(ReadBytes(fresh), ReadBytes(old));

    const std::string program = testing_support::ConfiguredCopy(dir.Path(), {"--configured", "1"});
    const auto before = ReadBytes(program);
    WriteText(dir.File("board.conf"), "imail-ar IMAIL.AR\nmessages-ra-path /ra/MESSAGES.RA\nbackups 2\n");
    const auto r = testing_support::Run({KEELSWAP_CONFIG_EXE, program, "--import", dir.File("board.conf")});
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_NE(r.err.find("\n  imail-ar IMAIL.AR (relative"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n  backups (a program file's block has no place for it)"), std::string::npos)
        << r.err;
    // The paths it leaves out are the shipped names, relative too.
    EXPECT_NE(r.err.find("\n  folder-sys-path FOLDER.SYS (relative"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("messages-ra-path"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(program), before);
}

// The run options of the file apply where the command line gives none; --undo takes no
// strict or backups from the file rather than refusing them.
TEST(SettingsFile, RunOptionsInTheFileGiveWayToTheCommandLine) {
    TempDir dir;
    const std::string conf =
        Board(dir.Path(), "backups 2\nstrict on\nlog run.log\nbrief on\nignore-warning sysop-zero\n");
    ASSERT_EQ(testing_support::Run({KEELSWAP_EXE, "--settings", conf}, "/").exitCode, 0);
    const std::string logged = ReadText(dir.File("run.log"));
    EXPECT_NE(logged.find("Finito"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Processing"), std::string::npos) << logged;  // brief
    const auto first = ReadBytes(dir.File("MESSAGES.RA"));
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 20, 3);
    const auto r =
        testing_support::Run({KEELSWAP_EXE, "--settings", conf, "--log", dir.File("other.log")}, "/");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadText(dir.File("run.log")), logged);
    EXPECT_TRUE(PathExists(dir.File("other.log")));
    EXPECT_NE(ReadBytes(dir.File("MESSAGES.RA")), first);
    const auto undo = testing_support::Run({KEELSWAP_EXE, "--settings", conf, "--undo"}, "/");
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(ReadBytes(dir.File("MESSAGES.RA")), first);
}

// --new makes a file with the settings given, and no other; an existing FILE is not made
// again; a settings file is always configured; root's edit of another user's file keeps its
// owner and mode.
TEST(SettingsFile, NewFilesAndEditsKeepTheFileAsTheOperatorMadeIt) {
    TempDir dir;
    const std::string conf = dir.File("board.conf");
    // --wait is keelswap-config's own wait for the lock, never the file's wait line.
    const auto made =
        testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--new", "--folder-sys", "on", "--brief", "on",
                              "--ignore-warning", "sysop-zero", "--wait", "9"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(ReadText(conf),
              "# keelswap settings: one setting a line; see keelswap-config(1)\nfolder-sys on\n"
              "brief on\nignore-warning sysop-zero\n");
    EXPECT_EQ(testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--new"}).exitCode, 73);
    const auto unconfigured = testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--configured", "0"});
    EXPECT_EQ(unconfigured.exitCode, 64);
    EXPECT_NE(unconfigured.err.find("always configured"), std::string::npos) << unconfigured.err;
    const auto missing =
        testing_support::Run({KEELSWAP_CONFIG_EXE, dir.File("none.conf"), "--folder-sys", "on"});
    EXPECT_EQ(missing.exitCode, 66);
    EXPECT_FALSE(PathExists(dir.File("none.conf")));

    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(conf.c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod(conf.c_str(), 0640), 0);
    ASSERT_EQ(testing_support::Run({KEELSWAP_CONFIG_EXE, conf, "--areas-bbs", "on"}).exitCode, 0);
    struct stat st {};
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(ReadText(conf).find("\nareas-bbs on\n"), std::string::npos);
}

// The program builds a settings file's defaults at run time from the shipped settings, which
// hold no marker: its file holds its own block's marker only, where the setup's save looks.
TEST(SettingsFile, TheProgramFileHoldsOneMarker) {
    const auto program = ReadBytes(KEELSWAP_EXE);
    EXPECT_EQ(
        config::ConfigMarkers(program.data(), program.size(), config::ShippedConfigBlock().ConfigMarker.text)
            .size(),
        1u);
}

// An exclusive flock on a lock file, held by the test until it goes.
struct HeldLock {
    int fd;
    explicit HeldLock(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_CREAT, 0600)) {
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    }
    ~HeldLock() { ::close(fd); }
};

// The installed program, never written: two boards, each with its settings file and state
// directory, run side by side; a second run of one board waits for the first's lock; the
// generations are kept in the board's state directory; another user is refused.
TEST(SettingsFile, TheInstalledProgramRunsBoardsSideBySideEachInItsStateDirectory) {
    TempDir root;
    const std::string prefix = root.File("usr");
    ASSERT_EQ(testing_support::Run({CMAKE_EXE, "--install", BUILD_DIR, "--prefix", prefix}).exitCode, 0);
    const std::string keelswap = prefix + "/bin/keelswap";
    ASSERT_EQ(testing_support::Run({"/bin/chmod", "-R", "a-w", prefix}).exitCode, 0);
    const auto program = ReadBytes(keelswap);
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    for (const char* board : {"a", "b", "a/state", "b/state"}) {
        fs::create_directory(root.File(board));
        ASSERT_EQ(::chmod(root.File(board).c_str(), 0755), 0);
    }
    const std::string a = Board(root.File("a"), "backups 2\nstate-directory state\n", 12);
    const std::string b = Board(root.File("b"), "state-directory " + root.File("b/state") + "\n", 20);

    ASSERT_EQ(testing_support::Run({keelswap, "--settings", a}, "/").exitCode, 0);
    EXPECT_TRUE(PathExists(root.File("a/state/board.conf.lock")));
    EXPECT_FALSE(PathExists(root.File("a/board.conf.lock")));
    // A changing run keeps the replaced files as a generation, its manifest in the state directory.
    testing_support::MakeSampleAreas(root.File("a/IMAIL.AR"), 14, 7);
    ASSERT_EQ(testing_support::Run({keelswap, "--settings", a}, "/").exitCode, 0);
    size_t manifests = 0;
    for (const auto& e : fs::directory_iterator(root.File("a/state")))
        manifests += e.path().string().ends_with(".gen");
    EXPECT_EQ(manifests, 1u);
    const auto ofA = ReadBytes(root.File("a/MESSAGES.RA"));

    {
        // Board a held by another run: board b does not wait for it, and writes its own files
        // only; a second run of board a waits, and gives up after its wait.
        HeldLock held(root.File("a/state/board.conf.lock"));
        const auto other = testing_support::Run({keelswap, "--settings", b, "--wait", "0"}, "/");
        EXPECT_EQ(other.exitCode, 0) << other.err;
        EXPECT_TRUE(PathExists(root.File("b/MESSAGES.RA")));
        EXPECT_TRUE(PathExists(root.File("b/state/board.conf.lock")));
        testing_support::MakeSampleAreas(root.File("a/IMAIL.AR"), 30, 9);
        const auto same = testing_support::Run({keelswap, "--settings", a, "--wait", "0"}, "/");
        EXPECT_EQ(same.exitCode, 75);
        EXPECT_NE(same.err.find(root.File("a/state/board.conf.lock") + " is locked"), std::string::npos)
            << same.err;
        EXPECT_EQ(ReadBytes(root.File("a/MESSAGES.RA")), ofA);
    }
    EXPECT_NE(ReadBytes(root.File("b/MESSAGES.RA")), ofA);
    EXPECT_EQ(ReadBytes(keelswap), program);
    EXPECT_EQ(testing_support::ListDir(prefix + "/bin"),
              (std::vector<std::string>{"keelswap", "keelswap-config"}));

    if (!testing_support::NonOwnerIsAnotherUser()) return;
    // Board b's state directory given to another user: root's run, and nobody's, are refused
    // with the user to run as; nobody's run of root's board a cannot write its state directory.
    ASSERT_EQ(::chown(root.File("b/state").c_str(), OtherUser, OtherUser), 0);
    const auto bBefore = ReadBytes(root.File("b/MESSAGES.RA"));
    testing_support::MakeSampleAreas(root.File("b/IMAIL.AR"), 3, 5);
    for (const bool asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "root" : "nobody");
        const std::vector<std::string> argv = {keelswap, "--settings", b};
        const auto r = asRoot ? testing_support::Run(argv, "/") : testing_support::RunAsNonOwner(argv, "/");
        EXPECT_EQ(r.exitCode, 5) << r.err;
        EXPECT_NE(r.err.find("runuser -u 65533 -- keelswap --settings " + b), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(root.File("b/MESSAGES.RA")), bBefore);
    const auto nobody = testing_support::RunAsNonOwner({keelswap, "--settings", a}, "/");
    EXPECT_EQ(nobody.exitCode, 78) << nobody.err;
    EXPECT_NE(nobody.err.find("set state-directory /var/lib/keelswap/board in " + a), std::string::npos)
        << nobody.err;
    EXPECT_EQ(ReadBytes(root.File("a/MESSAGES.RA")), ofA);
}

}  // namespace
