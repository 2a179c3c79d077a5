// SPDX-License-Identifier: MIT
// keelswap as a service runs it: never as root by accident (--not-as-root), under the units
// and the logrotate file of the package, which systemd and logrotate accept as installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListDir;
using testing_support::TempDir;

// A board of one AREAS.BBS in dir, that anybody may write, set up by the test's user.
std::string AreasBoard(const TempDir& dir) {
    EXPECT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    const std::string exe = testing_support::ConfiguredCopy(
        dir.Path(),
        {"--configured", "1", "--imail-ar", dir.File("IMAIL.AR"), "--messages-ra", "off", "--config-bbs",
         "off", "--folder-sys", "off", "--areas-bbs", "on", "--areas-bbs-path", dir.File("AREAS.BBS")});
    testing_support::HandLocksToNonOwner(dir.Path());
    return exe;
}

// As root, --not-as-root ends the run with 5 and the line that names the drop-in's User=,
// before anything is touched: no log file is made (a root-made one would lock the board's
// user out of it), no output written, and a conversion, an undo and a dry run alike; nor is a
// settings file read (here there is none: the refusal comes first).
TEST(NotAsRoot, ARootRunIsRefusedBeforeAnythingIsTouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    const std::string exe = AreasBoard(dir);
    const std::vector<std::string> before = ListDir(dir.Path());
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{},
                                               {"--dry-run"},
                                               {"--undo"},
                                               {"--log", dir.File("keelswap.log")},
                                               {"--settings", dir.File("board.conf")}}) {
        std::vector<std::string> argv = {exe, "--not-as-root"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const auto r = testing_support::Run(argv, dir.Path());
        EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
        EXPECT_EQ(
            r.err,
            "keelswap: --not-as-root: this run is root's; the unit's drop-in must set User= to the board's "
            "user; nothing was done\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ListDir(dir.Path()), before);
    }
}

// As the board's user the same command line converts, and its log file is that user's.
TEST(NotAsRoot, TheBoardsUserRuns) {
    TempDir dir;
    const std::string exe = AreasBoard(dir);
    const auto r =
        testing_support::RunAsNonOwner({exe, "--not-as-root", "--log", dir.File("keelswap.log")}, dir.Path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(testing_support::PathExists(dir.File("AREAS.BBS")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("keelswap.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testing_support::NonOwnerIsAnotherUser() ? 65534u : ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// An installation under a temporary prefix (not /usr: its logrotate file goes to PREFIX/etc).
struct Installed {
    TempDir root;
    std::string prefix = root.File("usr");
    std::string units = prefix + "/lib/systemd/system";
    Installed() {
        const auto r = testing_support::Run({CMAKE_EXE, "--install", BUILD_DIR, "--prefix", prefix});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
};

// systemd-analyze verify over the installed units with the drop-ins in dropIns, for board
// NAME: the units' manual pages are looked for in the installation.
testing_support::RunResult Verify(const Installed& inst, const std::string& dropIns,
                                  const std::vector<std::string>& units) {
    std::vector<std::string> argv = {"/usr/bin/systemd-analyze", "verify"};
    argv.insert(argv.end(), units.begin(), units.end());
    return testing_support::Run(
        argv, inst.root.Path(),
        {"SYSTEMD_UNIT_PATH=" + inst.units + ":" + dropIns + ":", "MANPATH=" + inst.prefix + "/share/man"});
}

void WriteDropIn(const std::string& dir, const std::string& unit, const std::string& text) {
    fs::create_directories(dir + "/" + unit + ".d");
    testing_support::WriteText(dir + "/" + unit + ".d/keelswap.conf", text);
}

// The service runs the installed program as the issue of the package has it, and systemd
// accepts the three units with a board's drop-ins; the path unit without its drop-in names
// no file and is refused, as its comment says.
TEST(Units, SystemdAcceptsTheUnitsWithABoardsDropIns) {
    if (::access("/usr/bin/systemd-analyze", X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze is not installed (tools/install-deps)";
    Installed inst;
    const std::string service = testing_support::ReadText(inst.units + "/keelswap@.service");
    EXPECT_NE(service.find("\nExecStart=" + inst.prefix +
                           "/bin/keelswap --not-as-root --settings /etc/keelswap/%i.conf --log "
                           "/var/log/keelswap/%i/keelswap.log\n"),
              std::string::npos)
        << service;
    for (const char* line :
         {"\nType=exec\n", "\nRestart=no\n", "\nRestartForceExitStatus=75\n", "\nRestartSec=30\n",
          "\nStateDirectory=keelswap/%i\n", "\nLogsDirectory=keelswap/%i\n", "\nProtectSystem=strict\n",
          "\nProtectHome=read-only\n", "\nPrivateTmp=yes\n", "\nNoNewPrivileges=yes\n"})
        EXPECT_NE(service.find(line), std::string::npos) << line;

    const std::string dropIns = inst.root.File("dropins");
    const auto unwatched = Verify(inst, dropIns, {"keelswap@board.path"});
    EXPECT_NE(unwatched.exitCode, 0);
    EXPECT_NE(unwatched.err.find("Path unit lacks path setting"), std::string::npos) << unwatched.err;

    WriteDropIn(dropIns, "keelswap@board.service",
                "[Service]\nUser=nobody\nGroup=nogroup\nReadWritePaths=/var/tmp\n");
    WriteDropIn(dropIns, "keelswap@board.path", "[Path]\nPathChanged=/var/tmp/IMAIL.AR\n");
    const auto verified =
        Verify(inst, dropIns, {"keelswap@board.service", "keelswap@board.path", "keelswap@board.timer"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
}

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// The drop-ins that keelswap-config --systemd printed, written below dir as systemd finds
// them: each part goes to the file its comment line names, below /etc/systemd/system/.
void WritePrintedDropIns(const std::string& printed, const std::string& dir) {
    const std::string head = "# /etc/systemd/system/";
    std::string file;
    for (const std::string& line : testing_support::Lines(printed)) {
        if (line.starts_with(head)) {
            file = dir + "/" + line.substr(head.size());
            fs::create_directories(fs::path(file).parent_path());
            testing_support::WriteText(file, "");
        } else {
            ASSERT_FALSE(file.empty()) << "a line before the first drop-in's path: " << line;
            testing_support::WriteText(file, testing_support::ReadText(file) + line + "\n");
        }
    }
}

// A board of keelswap-config --systemd: its output directory's name, owner, group and mode.
struct ServiceCase {
    const char* what;
    std::string outputDir;  // below the test's directory; may hold any byte but '/'
    bool linked;            // the settings reach it through the link "out" (a name no settings line can hold)
    uid_t owner;
    gid_t group;
    unsigned mode;
    bool rootsFolderSys;               // FOLDER.SYS too, in a directory of root's
    const char* user;                  // --user, or nullptr
    std::vector<std::string> refused;  // a piece of each line on standard error; none: accepted
};

std::ostream& operator<<(std::ostream& os, const ServiceCase& c) {
    return os << c.what;
}

class SystemdDropIns : public testing::TestWithParam<ServiceCase> {};

// Every board either gets drop-ins that systemd accepts with the installed units, or is
// refused with 65 and one line for each cause, shown as host text is (so that the line count
// holds with a newline in a path too), and nothing on standard output.
TEST_P(SystemdDropIns, AreAcceptedBySystemdOrRefusedLineByLine) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give directories to nobody";
    const ServiceCase& c = GetParam();
    TempDir t;
    const std::string out = t.File(c.outputDir);
    fs::create_directory(out);
    ASSERT_EQ(::chown(out.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
    if (c.linked) fs::create_directory_symlink(out, t.File("out"));
    const std::string state = t.File("state");
    fs::create_directory(state);
    ASSERT_EQ(::chown(state.c_str(), Nobody, NoGroup), 0);
    fs::create_directory(t.File("imail"));
    std::string settings = "imail-ar " + t.File("imail/IMAIL.AR") +
                           "\nconfig-bbs off\nareas-bbs off\nmessages-ra on\nmessages-ra-path " +
                           (c.linked ? t.File("out") : out) + "/MESSAGES.RA\nstate-directory " + state + "\n";
    if (c.rootsFolderSys) {
        fs::create_directory(t.File("fd"));
        settings += "folder-sys on\nfolder-sys-path " + t.File("fd") + "/FOLDER.SYS\n";
    } else {
        settings += "folder-sys off\n";
    }
    testing_support::WriteText(t.File("alpha.conf"), settings);
    ASSERT_EQ(::chmod(t.File("alpha.conf").c_str(), 0644), 0);

    std::vector<std::string> argv = {KEELSWAP_CONFIG_EXE, t.File("alpha.conf"), "--systemd"};
    if (c.user != nullptr) argv.insert(argv.end(), {"--user", c.user});
    const auto r = testing_support::Run(argv, t.Path());
    if (!c.refused.empty()) {
        EXPECT_EQ(r.exitCode, 65) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> lines = testing_support::Lines(r.err);
        ASSERT_EQ(lines.size(), c.refused.size()) << r.err;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with("keelswap-config: --systemd: ")) << lines[i];
            EXPECT_NE(lines[i].find(c.refused[i]), std::string::npos) << lines[i];
        }
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Only the word that the units read another file, /etc/keelswap/alpha.conf.
    EXPECT_EQ(testing_support::Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("keelswap@alpha.service runs the settings of /etc/keelswap/alpha.conf"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.out.find("\nUser=" + std::string(c.user != nullptr ? c.user : "nobody") + "\nGroup=nogroup\n"),
        std::string::npos)
        << r.out;
    // The directory as the run reaches it, links resolved.
    EXPECT_NE(r.out.find("\nReadWritePaths=" + out + " " + state + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nPathChanged=" + t.File("imail/IMAIL.AR") + "\n"), std::string::npos) << r.out;

    if (::access("/usr/bin/systemd-analyze", X_OK) != 0)
        GTEST_SKIP() << "systemd-analyze is not installed (tools/install-deps)";
    Installed inst;
    const std::string dropIns = inst.root.File("dropins");
    WritePrintedDropIns(r.out, dropIns);
    EXPECT_TRUE(testing_support::PathExists(dropIns + "/keelswap@alpha.service.d/keelswap.conf"));
    EXPECT_TRUE(testing_support::PathExists(dropIns + "/keelswap@alpha.path.d/keelswap.conf"));
    const auto verified =
        Verify(inst, dropIns, {"keelswap@alpha.service", "keelswap@alpha.path", "keelswap@alpha.timer"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SystemdDropIns,
    testing::Values(
        ServiceCase{"a plain path", "ra", false, Nobody, NoGroup, 0755, false, nullptr, {}},
        ServiceCase{
            "a plain path through a link", "ra.real", true, Nobody, NoGroup, 0755, false, nullptr, {}},
        ServiceCase{"root's directory that --user's group may write",
                    "ra",
                    false,
                    0,
                    NoGroup,
                    0775,
                    false,
                    "nobody",
                    {}},
        ServiceCase{"a newline",
                    "new\nline",
                    true,
                    Nobody,
                    NoGroup,
                    0755,
                    false,
                    nullptr,
                    {"new\\u000Aline holds a control character"}},
        ServiceCase{"a blank",
                    "with blank",
                    false,
                    Nobody,
                    NoGroup,
                    0755,
                    false,
                    nullptr,
                    {"with blank holds a blank; a drop-in takes paths of letters, digits and /._+- only"}},
        ServiceCase{
            "a per cent sign", "100%", false, Nobody, NoGroup, 0755, false, nullptr, {"100% holds '%'"}},
        ServiceCase{"a backslash",
                    "back\\slash",
                    true,
                    Nobody,
                    NoGroup,
                    0755,
                    false,
                    nullptr,
                    {"back\\\\slash holds '\\\\'"}},
        ServiceCase{"a control character and a blank",
                    "tab\there and",
                    true,
                    Nobody,
                    NoGroup,
                    0755,
                    false,
                    nullptr,
                    {"holds a control character", "holds a blank;"}},
        ServiceCase{"root's directory without --user",
                    "ra",
                    false,
                    0,
                    0,
                    0755,
                    false,
                    nullptr,
                    {"/ra is root's; name the service's user with --user NAME"}},
        ServiceCase{"two owners",
                    "ra",
                    false,
                    Nobody,
                    NoGroup,
                    0755,
                    true,
                    nullptr,
                    {"the output directories belong to more than one user: "}},
        ServiceCase{"a directory others may write",
                    "ra",
                    false,
                    Nobody,
                    NoGroup,
                    0777,
                    false,
                    nullptr,
                    {"/ra is writable by others"}}));

// --systemd reads its file as the service's run would: a settings file that another user
// than root could have written is refused with 5, as --settings refuses it; a program file,
// which no unit runs, with 65.
// Nothing is printed either way.
TEST(SystemdDropInsFile, IsReadUnderTheRunsRulesOfTrust) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to nobody";
    TempDir t;
    const std::string out = t.File("ra");
    fs::create_directory(out);
    ASSERT_EQ(::chown(out.c_str(), Nobody, NoGroup), 0);
    const std::string settings = "imail-ar " + t.File("IMAIL.AR") + "\nareas-bbs on\nareas-bbs-path " + out +
                                 "/AREAS.BBS\nmessages-ra off\nconfig-bbs off\nfolder-sys off\n";
    struct Bad {
        const char* what;
        std::function<std::string()> make;  // the file to give --systemd
        int exitCode;
    };
    const std::vector<Bad> bad = {
        {"writable by others",
         [&] {
             testing_support::WriteText(t.File("others.conf"), settings);
             EXPECT_EQ(::chmod(t.File("others.conf").c_str(), 0666), 0);
             return t.File("others.conf");
         },
         5},
        {"of another user",
         [&] {
             testing_support::WriteText(t.File("nobodys.conf"), settings);
             EXPECT_EQ(::chmod(t.File("nobodys.conf").c_str(), 0644), 0);
             EXPECT_EQ(::chown(t.File("nobodys.conf").c_str(), Nobody, NoGroup), 0);
             return t.File("nobodys.conf");
         },
         5},
        {"a program file",
         [&] {
             return testing_support::ConfiguredCopy(t.Path(), {"--configured", "1", "--areas-bbs", "on",
                                                               "--areas-bbs-path", out + "/AREAS.BBS"});
         },
         65},
    };
    for (const Bad& b : bad) {
        const std::string file = b.make();
        const auto r = testing_support::Run({KEELSWAP_CONFIG_EXE, file, "--systemd"}, t.Path());
        EXPECT_EQ(r.exitCode, b.exitCode) << b.what << ": " << r.out << r.err;
        EXPECT_EQ(r.out, "") << b.what;
        EXPECT_EQ(testing_support::Lines(r.err).size(), 1u) << b.what << ": " << r.err;
    }
}

// Runs script as root in a private mount namespace in which /etc/keelswap, /var/lib/keelswap
// and /var/log/keelswap are empty tmpfs directories (where one is missing, its parent gets an
// overlay on a tmpfs of its own to make it in), so that the machine's own files are untouched.
testing_support::RunResult InPrivateMounts(const TempDir& scratch, const std::string& script) {
    const std::string setUp =
        "set -e\n"
        "mount --make-rprivate /\n"
        "scratch=" +
        scratch.Path() +
        "\n"
        "mount -t tmpfs none \"$scratch\"\n"
        "for d in /etc/keelswap /var/lib/keelswap /var/log/keelswap; do\n"
        "  parent=${d%/*}\n"
        "  if [ ! -d \"$d\" ]; then\n"
        "    mkdir -p \"$scratch$parent/upper\" \"$scratch$parent/work\"\n"
        "    mount -t overlay overlay -o \"lowerdir=$parent,upperdir=$scratch$parent/upper,"
        "workdir=$scratch$parent/work\" \"$parent\"\n"
        "    mkdir \"$d\"\n"
        "  fi\n"
        "  mount -t tmpfs -o mode=0755 none \"$d\"\n"
        "done\n";
    return testing_support::Run({"/usr/bin/unshare", "-m", "/bin/sh", "-c", setUp + script});
}

// Why a private mount namespace cannot be had here (unshare -m needs root's CAP_SYS_ADMIN,
// which a container may withhold); empty where it can.
std::string PrivateMountsRefused() {
    if (::access("/usr/bin/unshare", X_OK) != 0) return "unshare is not installed (tools/install-deps)";
    const auto probe = testing_support::Run({"/usr/bin/unshare", "-m", "/bin/true"});
    if (probe.exitCode != 0) return "unshare -m is not allowed here: " + probe.err;
    return "";
}

// The service as systemd would start it: the ExecStart line of the installed unit, %i
// expanded, as the User= and Group= of the drop-in that keelswap-config --systemd prints
// for the board's settings file in /etc/keelswap, with the state and log directories that
// StateDirectory= and LogsDirectory= make for that user. It converts the board, its log file
// is the user's, its lock is in the state directory; the machine's own /etc/keelswap,
// /var/lib/keelswap and /var/log/keelswap are never touched (tmpfs in a mount namespace).
TEST(Units, TheServicesCommandLineConvertsTheBoardAsTheDropInsUser) {
    if (const std::string refused = PrivateMountsRefused(); !refused.empty()) GTEST_SKIP() << refused;
    Installed inst;
    TempDir scratch, board;
    ASSERT_EQ(::chmod(board.Path().c_str(), 0755), 0);
    const std::string bbs = board.File("bbs");
    fs::create_directory(bbs);
    testing_support::MakeSampleAreas(bbs + "/IMAIL.AR", 3);
    ASSERT_EQ(::chown(bbs.c_str(), Nobody, NoGroup), 0);

    const std::string service = testing_support::ReadText(inst.units + "/keelswap@.service");
    const size_t at = service.find("\nExecStart=");
    ASSERT_NE(at, std::string::npos) << service;
    std::string execStart = service.substr(at + 11, service.find('\n', at + 1) - at - 11);
    for (size_t i; (i = execStart.find("%i")) != std::string::npos;)
        execStart.replace(i, 2, "board");

    const std::string script =
        "cat > /etc/keelswap/board.conf <<'END'\n"
        "imail-ar " +
        bbs +
        "/IMAIL.AR\n"
        "messages-ra off\nconfig-bbs off\nfolder-sys off\nareas-bbs on\n"
        "areas-bbs-path " +
        bbs +
        "/AREAS.BBS\n"
        "state-directory /var/lib/keelswap/board\n"
        "END\n"
        "chmod 0644 /etc/keelswap/board.conf\n" +
        inst.prefix + "/bin/keelswap-config /etc/keelswap/board.conf --systemd > " + scratch.Path() +
        "/dropins\n"
        "user=$(sed -n 's/^User=//p' " +
        scratch.Path() + "/dropins)\ngroup=$(sed -n 's/^Group=//p' " + scratch.Path() +
        "/dropins)\n"
        "echo \"$user:$group\"\n"
        "mkdir -m 0755 /var/lib/keelswap/board /var/log/keelswap/board\n"
        "chown \"$user:$group\" /var/lib/keelswap/board /var/log/keelswap/board\n"
        "rc=0\n"
        "setpriv --reuid=\"$user\" --regid=\"$group\" --init-groups -- " +
        execStart +
        " > /dev/null || rc=$?\n"
        "echo \"exit $rc\"\n"
        "stat -c '%U %a %n' /var/log/keelswap/board/keelswap.log\n"
        "stat -c '%U %n' /var/lib/keelswap/board/board.conf.lock\n";
    const auto r = InPrivateMounts(scratch, script);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              "nobody:nogroup\nexit 0\n"
              "nobody 640 /var/log/keelswap/board/keelswap.log\n"
              "nobody /var/lib/keelswap/board/board.conf.lock\n")
        << r.err;
    struct stat st {};
    ASSERT_EQ(::stat((bbs + "/AREAS.BBS").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody);
    // The machine's own directories.
    for (const char* path :
         {"/etc/keelswap/board.conf", "/var/lib/keelswap/board", "/var/log/keelswap/board"})
        EXPECT_FALSE(fs::exists(path)) << path;
}

// logrotate, with the installed file as it stands, rotates the log of every board below
// /var/log/keelswap with its one glob and makes no new file (nocreate); the board's next run,
// as its user, makes its own, 0640.
TEST(Logrotate, RotatesEveryBoardsLogAndTheNextRunMakesTheNewOne) {
    if (::geteuid() != 0 || ::access("/usr/sbin/logrotate", X_OK) != 0)
        GTEST_SKIP() << "needs root and logrotate (tools/install-deps)";
    Installed inst;
    TempDir scratch, board;
    const std::string exe = AreasBoard(board);
    const std::string conf = inst.prefix + "/etc/logrotate.d/keelswap";
    ASSERT_TRUE(testing_support::PathExists(conf));
    const std::string script =
        "for b in alpha beta; do\n"
        "  mkdir -m 0750 /var/log/keelswap/$b && chown 65534:65534 /var/log/keelswap/$b\n"
        "  echo old > /var/log/keelswap/$b/keelswap.log && chown 65534:65534 "
        "/var/log/keelswap/$b/keelswap.log\n"
        "done\n"
        "/usr/sbin/logrotate -f -s " +
        scratch.Path() + "/status " + conf +
        "\n"
        "ls /var/log/keelswap/alpha; ls /var/log/keelswap/beta\n"
        "setpriv --reuid=65534 --regid=65534 --clear-groups " +
        exe + " --log /var/log/keelswap/alpha/keelswap.log > /dev/null\n" +
        "stat -c '%a %u %n' /var/log/keelswap/alpha/keelswap.log\n";
    const auto r = InPrivateMounts(scratch, script);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out,
              "keelswap.log.1\nkeelswap.log.1\n"
              "640 65534 /var/log/keelswap/alpha/keelswap.log\n");
    EXPECT_FALSE(fs::exists("/var/log/keelswap/alpha"));  // the machine's own directory
}

}  // namespace
