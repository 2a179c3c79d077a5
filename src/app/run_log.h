#pragma once
// SPDX-License-Identifier: MIT
// The log file of --log FILE, in the manner of the field's tools (binkd, husky's): each run
// appends to it, opened, written and closed in the run, so that logrotate's default handling
// (rename, then a new file) works. A run is
//
//   ----------  Fri 25 Dec 2026, KEELSWAP 2.5, /bbs/keelswap
//     25 Dec 04:01:17 [4711]  ■ Reading area configuration from IMAIL.AR
//   ? 25 Dec 04:01:17 [4711] warning: board 7 is named by 2 areas; ...
//   ! 25 Dec 04:01:17 [4711] Runtime error 005 at SaveMessagesRa.
//     25 Dec 04:01:17 [4711] exit 5: 312 areas read, no output changed
//
// the mark before the time blank for information, "?" for a warning and "!" for an error.
// No line holds a control byte (app/visible_text.h). The file is opened as host::AppendFile
// opens it: through the trusted walk, a regular file of the run's user or root with a write
// bit with one name, new ones 0640. The lines are kept and written in blocks of 64 KiB, and
// written out at each step of the run (Flush); the heading is written as the file is opened.
// A terminating signal writes out the lines held back so far and a last one that names it
// ("! ... ended by SIGTERM").

#include <atomic>
#include <string>
#include <string_view>

#include "base/dos_result.h"
#include "host/files/append_file.h"
#include "host/system/clock.h"

namespace app {

// Exit code of a log file that cannot be opened or written (EX_CANTCREAT).
constexpr int LogFileExitCode = 73;

class RunLog {
  public:
    enum class Mark : char { Information = ' ', Warning = '?', Error = '!' };

    RunLog() = default;
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Opens the file and writes the run's heading.
    base::DosResult Open(const std::string& hostPath, std::string_view version, const std::string& program);
    bool IsOpen() const { return file_.IsOpen(); }
    // A line of the run's log, code page 437.
    void Cp437Line(Mark mark, std::string_view text);
    // A line of the program's own (messages and paths as the system has them).
    void HostLine(Mark mark, std::string_view text);
    // Writes out the lines kept so far: before every wait (a lock, the setup) and after each
    // step of the run, so that the file tells how far a run got that waits or is ended.
    void Flush();
    // Writes what is left and closes; the first failure of any write or of the close.
    base::DosResult Close();

  private:
    // Room for a line of at most most bytes without moving what is held back: what the
    // signal's clean-up may be writing out stays where it is.
    void MakeRoom(size_t most);
    void BeginLine(Mark mark);
    void EndLine();
    void Write();
    // The clean-up of a terminating signal (host/system/signals.h) for the open log: the
    // lines held back, then one that names the signal.
    static void WriteOutOnSignal(int sig, void* context);

    host::AppendFile file_;
    std::string pending_;
    base::DosResult failed_;
    long stampSecond_ = -1;  // the second that stamp_ shows
    std::string stamp_;      // "25 Dec 04:01:17 [4711] "
    host::LocalTime stampTime_{};
    std::atomic<size_t> whole_{0};  // the bytes of pending_ that are whole lines
};

}  // namespace app
