// SPDX-License-Identifier: MIT
// keelswap as a service runs it: never as root by accident (--not-as-root), under the units
// and the logrotate file of the package, which systemd and logrotate accept as installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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
