// SPDX-License-Identifier: MIT
// The log file at a terminating signal: its heading, every line logged so far and a last line
// that names the signal are in the file, though the lines were still held back in the buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/run_log.h"
#include "support/test_support.h"

namespace {

TEST(RunLogAtASignal, TheLinesHeldBackAndASignalLineAreWrittenOut) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        testing_support::TempDir dir;
        const std::string path = dir.File("keelswap.log");
        const pid_t child = ::fork();
        if (child == 0) {
            app::RunLog log;
            if (log.Open(path, "2.5", "/bbs/keelswap").Failed()) ::_exit(3);
            log.Cp437Line(app::RunLog::Mark::Information, " \xFE Reading area configuration from IMAIL.AR");
            log.HostLine(app::RunLog::Mark::Warning, "warning: a line before the signal");
            ::raise(sig);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        const std::string logged = testing_support::ReadText(path);
        EXPECT_EQ(logged.rfind("----------  ", 0), 0u) << logged;
        EXPECT_NE(logged.find(", KEELSWAP 2.5, /bbs/keelswap\n"), std::string::npos) << logged;
        EXPECT_NE(logged.find("]  \u25A0 Reading area configuration from IMAIL.AR\n"), std::string::npos)
            << logged;
        EXPECT_NE(logged.find("] warning: a line before the signal\n"), std::string::npos) << logged;
        const std::string name = sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "SIGINT";
        const size_t last = logged.rfind('\n', logged.size() - 2) + 1;
        const std::string line = logged.substr(last);
        EXPECT_EQ(line.rfind("! ", 0), 0u) << line;
        EXPECT_TRUE(line.ends_with(" [" + std::to_string(child) + "] ended by " + name + "\n")) << line;
        // The stamp: "DD Mon HH:MM:SS".
        EXPECT_EQ(line.size(), 2 + 15 + (" [" + std::to_string(child) + "] ended by " + name + "\n").size())
            << line;
    }
}

}  // namespace
