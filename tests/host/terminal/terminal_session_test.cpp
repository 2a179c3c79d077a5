// SPDX-License-Identifier: MIT
// The terminal session on a pseudo-terminal: what it switches on, and the order in which it
// puts the terminal back at the end of a run (modes off, the new line for the shell's
// prompt, input in flight drained, the terminal's own settings back).

#include "host/terminal/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGWINCH};

std::string Printable(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        if (c == '\x1b') {
            text += "ESC";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else {
            text += c;
        }
    }
    return text;
}

class TerminalSession : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        for (size_t i = 0; i < std::size(HandledSignals); ++i)
            ::sigaction(HandledSignals[i], nullptr, &savedActions_[i]);
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(HandledSignals); ++i)
            ::sigaction(HandledSignals[i], &savedActions_[i], nullptr);
        ::close(master_);
        ::close(slave_);
    }
    // Everything the session wrote so far.
    std::string Written() const {
        std::string bytes;
        char buf[512];
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            bytes.append(buf, static_cast<size_t>(n));
        }
        return bytes;
    }
    void Type(const std::string& bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    bool InputWaiting() const {
        pollfd p{slave_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    int master_ = -1, slave_ = -1;
    struct sigaction savedActions_[std::size(HandledSignals)]{};
};

TEST_F(TerminalSession, ModesOnAtTheStartAndBackInOrderAtTheEnd) {
    const struct {
        const char* what;
        host::TerminalKind kind;
        std::string on, off;
    } cases[] = {
        {"xterm and tmux",
         {false},
         // mouse, modifyOtherKeys, CSI u, Alt as ESC (own setting saved), application keypad
         "\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[>4;1m\x1b[>1u\x1b[?1036s\x1b[?1036h\x1b=",
         // cursor shape and visibility, colours, mouse off, key modes off, Alt setting back,
         // normal keypad; then the shell's new line, then the request that ends the drain
         "\x1b[0 "
         "q\x1b[?25h\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[>4m\x1b[<u\x1b[?1036r\x1b>\r\n\x1b[6n"},
        {"Linux console", {true}, "", "\x1b[?0c\x1b[?25h\x1b[0m\r\n\x1b[6n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        termios before{};
        ASSERT_EQ(::tcgetattr(slave_, &before), 0);
        ASSERT_TRUE(host::BeginTerminalSession(slave_, slave_, 25, c.kind));
        EXPECT_EQ(Printable(Written()), Printable(c.on));
        termios raw{};
        ::tcgetattr(slave_, &raw);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

        // A key in flight and the answer to the position request: both taken, none left over.
        Type("x\x1b[25;1R");
        host::EndTerminalSession();
        EXPECT_EQ(Printable(Written()), Printable(c.off));
        EXPECT_FALSE(InputWaiting());
        termios after{};
        ::tcgetattr(slave_, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);

        host::EndTerminalSession();  // a second end does nothing
        EXPECT_EQ(Written(), "");
    }
}

}  // namespace
