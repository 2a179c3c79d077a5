#pragma once
// SPDX-License-Identifier: MIT
// A real terminal for the end-to-end tests: one private tmux server (its own socket) with one
// 80-column pane running sh in a directory; keys sent as tmux names them, the screen read back
// with capture-pane.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

using Screen = std::vector<std::string>;  // one string a row; tmux leaves out trailing blanks

// Where tmux is, or the empty text when it is not installed.
std::string TmuxPath();
// The screen with row numbers, for failure messages.
std::string DumpScreen(const Screen& screen);

class TmuxPane {
  public:
    // Without job control unless asked for, so that a child the test stops does not hand the
    // terminal back to the shell.
    enum Shell { NoJobControl, JobControl };
    TmuxPane(const std::string& dir, int rows, Shell shell = NoJobControl);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    RunResult Tmux(std::vector<std::string> args) const;
    // Types the text, then Enter.
    void Type(const std::string& line) const;
    // Types the text as it stands.
    void Text(const std::string& text) const;
    // Keys by tmux name: Enter, Escape, PgDn, C-c, M-d, or single characters.
    void Keys(const std::vector<std::string>& keys) const;
    // All rows of the pane.
    Screen Capture() const;
    // A tmux format of the pane, e.g. "#{cursor_flag}".
    std::string Format(const std::string& format) const;
    // The screen once it satisfies done, or the last one after a bounded wait.
    Screen WaitFor(const std::function<bool(const Screen&)>& done, int seconds = 60) const;
    // The process the pane's shell runs now; 0 when none.
    pid_t ShellChild() const;

  private:
    std::string socket_;
    std::string socketPath_;  // the socket file the server made
    int rows_;
};

}  // namespace testing_support
