#pragma once
// SPDX-License-Identifier: MIT
// What the tests share: temporary directories, files, running the built programs, and the
// headless console.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/console/backend.h"
#include "host/console/text_console.h"
#include "support/headless_backend.h"
#include "ui/toolkit.h"

namespace testing_support {

// A fresh directory under $TMPDIR, removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
// The lines of a text, a last line without its line end among them.
std::vector<std::string> Lines(const std::string& text);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool PathExists(const std::string& path);
// The lock file that a run makes in each directory of an output, and keeps.
inline constexpr const char* BoardLockName = ".keelswap.lock";
// The names in a directory, sorted, without the lock files that runs make once and keep
// (BoardLockName, and PROGRAM.lock beside a program file); their own tests look for them.
std::vector<std::string> ListDir(const std::string& dir);

struct RunResult {
    int exitCode = -1;  // 128 + n after signal n
    int status = 0;     // as waitpid gave it
    std::string out, err;
};
// Runs a program in cwd with the given arguments and extra environment entries (NAME=VALUE),
// standard input from /dev/null, and waits for it.
RunResult Run(const std::vector<std::string>& argv, const std::string& cwd = ".",
              const std::vector<std::string>& env = {});
// As Run, but as a user who owns none of the test's files: when the tests run as root (as
// CI does), the program runs as nobody (uid and gid 65534; give it the directory with
// chmod 0777); otherwise as the test's own user, which owns the files.
RunResult RunAsNonOwner(const std::vector<std::string>& argv, const std::string& cwd = ".",
                        const std::vector<std::string>& env = {});
// In a child process: becomes the program in cwd, or exits 126 (no such directory) or 127
// (no such program).
[[noreturn]] void ExecIn(const std::vector<std::string>& argv, const std::string& cwd);
// Starts a program in cwd with the given arguments and does not wait for it.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd);
// A run of a program that stops itself at a stop point of the test builds
// (host/system/stop_point.h: KEELSWAP_STOP_AT=step), so that a test acts on it while it stands
// still, then continues it. Standard input from /dev/null, output and error into files of its
// own; core dumps off (SIGQUIT). A run still alive at the end is killed.
class RunAtStopPoint {
  public:
    enum class Start {
        AsIs,
        AsNonOwner,      // as RunAsNonOwner's user
        IgnoringHangUp,  // SIGHUP ignored, as nohup starts a program
    };
    RunAtStopPoint(const std::vector<std::string>& argv, const std::string& cwd, const std::string& step,
                   const std::vector<std::string>& env = {}, Start start = Start::AsIs);
    ~RunAtStopPoint();
    RunAtStopPoint(const RunAtStopPoint&) = delete;
    RunAtStopPoint& operator=(const RunAtStopPoint&) = delete;
    // Waits until the run has stopped itself at the step (true) or ended without (false,
    // its result in Continue()).
    bool Stopped();
    pid_t Pid() const { return pid_; }
    // Continues the run (SIGCONT) and waits for its end.
    const RunResult& Continue();

  private:
    TempDir capture_;
    pid_t pid_ = -1;
    bool ended_ = false;
    RunResult result_;
};
// Whether the programs under test were built with the stop points.
bool StopPointsBuilt();

// The numbers of a report's list: "1-3, 7" as {1, 2, 3, 7}.
std::set<int> ExpandNumberList(const std::string& list);
// True when RunAsNonOwner really runs as another user than the files' owner.
bool NonOwnerIsAnotherUser();
// Gives the lock files in dir (PROGRAM.lock of a set-up, BoardLockName) to the user of
// RunAsNonOwner, as an operator who set a board up as root hands it to the board's user:
// a run refuses a lock file it cannot take part in.
void HandLocksToNonOwner(const std::string& dir);

// An area of IMAIL.AR as a test writes it: its tag, description, board and group byte, the
// other bytes 0.
struct TestArea {
    std::string tag, description;
    uint8_t board;
    uint8_t group;
};
// IMAIL.AR at path holding these areas in this order.
void WriteAreas(const std::string& path, const std::vector<TestArea>& areas);

// An exclusive flock on a file, held by a child process until the object goes: taken before
// the constructor returns, so a run started afterwards always meets it. The child can carry a
// process name of the test's choosing (at most 15 bytes, as the system keeps it) and run as
// the user of RunAsNonOwner. The programs a test starts meanwhile do not inherit its pipes, so
// the lock goes with the object.
class HeldFlock {
  public:
    HeldFlock(const std::string& path, const std::string& processName = "", bool asNonOwner = false);
    ~HeldFlock();
    HeldFlock(const HeldFlock&) = delete;
    HeldFlock& operator=(const HeldFlock&) = delete;
    bool Held() const { return held_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;  // the child holds the lock until this pipe's end is closed
    bool held_ = false;
};

// A copy of the built keelswap in dir, set up with keelswap-config options
// (for example {"--configured", "1", "--areas-bbs", "on"}). Returns its path. With fullPaths
// every path is made full first, as the README's recipe gives them: a relative one given is
// taken from dir, and one not given is its file's name in dir (a relative path warns in every
// run); without, the options go to keelswap-config as they are.
enum class Paths { Full, AsGiven };
std::string ConfiguredCopy(const std::string& dir, const std::vector<std::string>& options,
                           Paths paths = Paths::Full);
// Writes a generated IMAIL.AR of n areas; shared: with the boards that two or more areas name
// (make-sample-areas --shared), the file the tests were written against.
void MakeSampleAreas(const std::string& path, int n, int seed = 1993, bool shared = true);

// The tests' console, which each test binds to the backend it needs, as the main flow makes
// the run's; a test hands it to what it runs (a Run, StartToolkit).
host::TextConsole& TestConsole();
// Puts the tests' console on backend (nullptr: the one that shows nothing).
void BindTestConsole(std::unique_ptr<host::Backend> backend);
// A toolkit that knows only the tests' console, for the routines that need no more of it.
ui::Toolkit ToolkitOnTestConsole();
// Binds the tests' console to a fresh headless backend and returns it.
testing_support::HeadlessBackend& UseHeadlessConsole(int rows = 25, bool mouse = false);
// The text of screen row (1-based) of the tests' console, NULs as blanks.
std::string ScreenRow(int row);

}  // namespace testing_support
