// SPDX-License-Identifier: MIT
#include "support/tmux_pane.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

// Gives a full path because Run starts programs with execv, which does not search PATH.
std::string TmuxPath() {
    for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux"}) {
        if (::access(p, X_OK) == 0) return p;
    }
    return "";
}

std::string DumpScreen(const Screen& screen) {
    std::string out = "\n";
    for (size_t i = 0; i < screen.size(); ++i)
        out += std::to_string(i + 1) + "|" + screen[i] + "\n";
    return out;
}

TmuxPane::TmuxPane(const std::string& dir, int rows, Shell shell) : rows_(rows) {
    static int count = 0;
    // The process id keeps test programs that run side by side apart, and the counter keeps the
    // panes of one process apart.
    socket_ = "keelswap-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    // The empty configuration file keeps the user's tmux settings out, and the fixed PS1 gives the
    // same prompt on each machine.
    const auto r = Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows), "-c",
                         dir, "env", "PS1=$ ", "sh", shell == JobControl ? "-m" : "+m"});
    if (r.exitCode != 0) throw std::runtime_error("tmux new-session failed: " + r.err);
    // Asked for now, while the server can answer: the destructor needs the path after the server
    // is gone.
    socketPath_ = Format("#{socket_path}");
}

// The server leaves its socket file behind when it is killed; it goes with the pane.
TmuxPane::~TmuxPane() {
    Tmux({"kill-server"});
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
}

// Each call is a new tmux client that finds the pane's server by its socket name and is waited
// for.
RunResult TmuxPane::Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {TmuxPath(), "-L", socket_});
    return Run(args);
}

void TmuxPane::Type(const std::string& line) const {
    Text(line);
    Tmux({"send-keys", "Enter"});
}

// With -l tmux takes the text literally: "Enter" is typed as five letters, not pressed as a key.
void TmuxPane::Text(const std::string& text) const {
    Tmux({"send-keys", "-l", text});
}

void TmuxPane::Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

Screen TmuxPane::Capture() const {
    Screen rows;
    std::istringstream in(Tmux({"capture-pane", "-p"}).out);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    // Makes the screen exactly rows_ long, so a test may index any row even when the capture
    // failed and printed nothing.
    rows.resize(static_cast<size_t>(rows_));
    return rows;
}

std::string TmuxPane::Format(const std::string& format) const {
    std::string out = Tmux({"display-message", "-p", format}).out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// done sees at least one capture, even with a wait of 0 seconds. A timeout returns like a success,
// so the caller has to check the returned screen itself.
Screen TmuxPane::WaitFor(const std::function<bool(const Screen&)>& done, int seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Screen screen = Capture();
    while (!done(screen) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        screen = Capture();
    }
    return screen;
}

// Linux lists a process's children here. Only the first is read; an empty list or a file that
// cannot be opened leaves 0.
pid_t TmuxPane::ShellChild() const {
    const std::string shell = Format("#{pane_pid}");
    std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
    pid_t child = 0;
    in >> child;
    return child;
}

}  // namespace testing_support
