// SPDX-License-Identifier: MIT
// What the run finds to show its screens on, looked at from a child process whose standard
// input and output are set up as an operator's shell, a redirect or a pipe would leave them.

#include "host/terminal/terminal_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "support/system_faults.h"

namespace {

using testing_support::Call;
using testing_support::CallFault;

enum class Input { Terminal, DevNull };
enum class Output { Terminal, Pipe };

// What the child reports back.
struct Seen {
    bool outputIsTerminal;
    int keyboard;
    bool keyboardIsTerminal;
    int columns, rows;
};

// Runs FindTerminal in a new session whose controlling terminal is a pseudo-terminal of
// 100x40, with standard input and output as given, and the system call fault if any.
Seen FindIn(Input input, Output output, std::optional<CallFault> fault = std::nullopt) {
    int report[2];
    if (::pipe(report) != 0) ADD_FAILURE() << "pipe";
    int master = -1, slave = -1;
    const winsize size{40, 100, 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        int sink[2];
        if (::pipe(sink) != 0) ::_exit(2);
        ::dup2(input == Input::Terminal ? slave : ::open("/dev/null", O_RDONLY), 0);
        ::dup2(output == Output::Terminal ? slave : sink[1], 1);
        std::optional<testing_support::FaultySystem> faulty;
        if (fault) faulty.emplace(*fault);
        const host::FoundTerminal found = host::FindTerminal();
        const Seen seen{found.outputIsTerminal, found.keyboard,
                        found.keyboard >= 0 && ::isatty(found.keyboard) != 0, found.size.columns,
                        found.size.rows};
        ::_exit(::write(report[1], &seen, sizeof seen) == sizeof seen ? 0 : 2);
    }
    ::close(report[1]);
    Seen seen{};
    EXPECT_EQ(::read(report[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(report[0]);
    ::close(master);
    ::close(slave);
    return seen;
}

TEST(FindTerminal, FindsTheKeyboardAndTheSizeOrNoTerminal) {
    {
        SCOPED_TRACE("a shell: input and output the terminal");
        const Seen seen = FindIn(Input::Terminal, Output::Terminal);
        EXPECT_TRUE(seen.outputIsTerminal);
        EXPECT_EQ(seen.keyboard, 0);
        EXPECT_EQ(seen.columns, 100);
        EXPECT_EQ(seen.rows, 40);
    }
    {
        SCOPED_TRACE("input redirected: the keys come from the controlling terminal");
        const Seen seen = FindIn(Input::DevNull, Output::Terminal);
        EXPECT_TRUE(seen.outputIsTerminal);
        EXPECT_GT(seen.keyboard, 2);
        EXPECT_TRUE(seen.keyboardIsTerminal);
        EXPECT_EQ(seen.columns, 100);
        EXPECT_EQ(seen.rows, 40);
    }
    {
        SCOPED_TRACE("input redirected and the controlling terminal cannot be opened: no keyboard");
        const Seen seen = FindIn(Input::DevNull, Output::Terminal, CallFault{Call::Open, 1, ENXIO});
        EXPECT_TRUE(seen.outputIsTerminal);
        EXPECT_EQ(seen.keyboard, -1);
    }
    {
        SCOPED_TRACE("output into a pipe: no screens, whatever the input");
        for (const Input input : {Input::Terminal, Input::DevNull}) {
            const Seen seen = FindIn(input, Output::Pipe);
            EXPECT_FALSE(seen.outputIsTerminal);
            EXPECT_EQ(seen.keyboard, -1);
        }
    }
}

}  // namespace
