// SPDX-License-Identifier: MIT
#include "host/terminal/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "host/system/clock.h"
#include "host/system/io_loops.h"
#include "host/system/signals.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// Switched on at the start: mouse press/release, all motion, SGR coordinates; for keys,
// modifyOtherKeys level 1, the CSI u "disambiguate" level, Alt as an ESC prefix (the
// terminal's own setting of it saved first) and the application keypad, on which keypad
// Enter is SS3 M rather than the LF that is Ctrl+Enter. (The Linux console gets none of
// these: it has no such mouse or key modes, sends Alt as an ESC prefix anyway, and its
// application keypad would turn the keypad's cursor keys into digits and its operators
// into F2 to F4.)
constexpr char XtermModesOn[] =
    "\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[>4;1m\x1b[>1u\x1b[?1036s\x1b[?1036h\x1b=";
// The way back: the terminal's own cursor shape, cursor shown, colours reset, mouse and key
// modes off, its own Alt setting back, the normal keypad.
constexpr char XtermModesOff[] =
    "\x1b[0 q\x1b[?25h\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[>4m\x1b[<u\x1b[?1036r\x1b>";
constexpr char LinuxModesOff[] = "\x1b[?0c\x1b[?25h\x1b[0m";
// The DOS command interpreter began a new line before its prompt, so the prompt stood below
// the frame; a shell here prints it where the cursor is. The session's end does it instead.
constexpr char NewLine[] = "\r\n";
// A cursor position request: its answer marks the end of the input in flight.
constexpr char StatusRequest[] = "\x1b[6n";
constexpr int DrainLimitMs = 200;

int termFd_ = -1;
int outFd_ = -1;
TerminalKind kind_;
termios saved_{};
termios raw_{};
char park_[16] = "";  // the cursor move to column 1 of row N - 1
size_t parkSize_ = 0;
std::atomic<bool> active{false};
std::atomic<bool> redraw{false};

// A terminal that is gone takes nothing more; the way out goes on regardless.
void Send(const char* data, size_t size) {
    (void)WriteAll(outFd_, data, size);
}

template <size_t N>
void Send(const char (&text)[N]) {
    Send(text, N - 1);
}

// Reads and discards input until the answer to a status request (CSI row;col R) has come,
// so that keys and reports still on their way do not reach the shell.
void DrainInput() {
    Send(StatusRequest);
    const long end = MonotonicMs() + DrainLimitMs;
    char buf[256];
    int state = 0;  // 0 elsewhere, 1 after ESC, 2 inside ESC [ digits and ';'
    for (long left = DrainLimitMs; left > 0; left = end - MonotonicMs()) {
        const Arrival got = ReadWhenReady(termFd_, buf, sizeof buf, static_cast<int>(left));
        if (got.kind == Arrival::Interrupted) continue;
        if (got.kind != Arrival::Data) break;
        for (size_t i = 0; i < got.bytes; ++i) {
            const char c = buf[i];
            if (state == 2 && c == 'R') {
                ::tcflush(termFd_, TCIFLUSH);
                return;
            }
            if (state == 2 && ((c >= '0' && c <= '9') || c == ';')) continue;
            state = c == '\x1b' ? 1 : state == 1 && c == '[' ? 2 : 0;
        }
    }
    ::tcflush(termFd_, TCIFLUSH);
}

void SwitchOn() {
    ::tcsetattr(termFd_, TCSAFLUSH, &raw_);
    if (!kind_.linuxConsole) Send(XtermModesOn);
    active.store(true);
}

// The terminal's part of the way out of a terminating signal: the cursor parked as at a
// normal end, everything restored.
void LeaveOnSignal(int, void*) {
    if (active.load()) Send(park_, parkSize_);
    EndTerminalSession();
}

// Everything back as it was; leaving: the run is over (not merely stopped), so the shell's
// prompt gets a line of its own.
void Restore(bool leaving) {
    if (!active.exchange(false)) return;
    if (kind_.linuxConsole) {
        Send(LinuxModesOff);
    } else {
        Send(XtermModesOff);
    }
    if (leaving) Send(NewLine);
    DrainInput();
    ::tcsetattr(termFd_, TCSADRAIN, &saved_);
}

void OnStop(int) {
    const int saved = errno;
    const bool wasActive = active.load();
    Restore(false);
    RestoreDefaultAction(SIGTSTP);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    // Here again after SIGCONT.
    InstallSignalHandler(SIGTSTP, OnStop, SA_RESTART);
    if (wasActive) {
        SwitchOn();
        redraw.store(true);
    }
    errno = saved;
}

void OnResize(int) {
    redraw.store(true);
}

}  // namespace

bool BeginTerminalSession(int termFd, int outFd, int rows, TerminalKind kind) {
    if (::tcgetattr(termFd, &saved_) != 0) return false;
    const int n = std::snprintf(park_, sizeof park_, "\x1b[%d;1H", std::max(rows - 1, 1));
    parkSize_ = n > 0 ? static_cast<size_t>(n) : 0;
    termFd_ = termFd;
    outFd_ = outFd;
    kind_ = kind;
    raw_ = saved_;
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_.c_cflag |= CS8;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    AddTerminatingCleanUp(LeaveOnSignal);
    InstallSignalHandler(SIGTSTP, OnStop, SA_RESTART);
    InstallSignalHandler(SIGWINCH, OnResize, SA_RESTART);
    SwitchOn();
    return true;
}

void EndTerminalSession() {
    Restore(true);
}

bool TakeRedrawRequest() {
    return redraw.exchange(false);
}

uint8_t TerminalEraseByte() {
    return static_cast<uint8_t>(saved_.c_cc[VERASE]);
}

}  // namespace host
