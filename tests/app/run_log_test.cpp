// SPDX-License-Identifier: MIT
// The log file's writer: its lines, its new file's mode whatever the umask, and a write or a
// close that fails reported at the close, after the run's lines.
#include "app/run_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "support/system_faults.h"
#include "support/test_support.h"

namespace {

using namespace std::string_view_literals;
using testing_support::Call;
using testing_support::FaultySystem;
using testing_support::TempDir;

TEST(RunLog, WritesTheHeadingAndStampedLinesIntoANewFileOfMode0640) {
    TempDir dir;
    // A umask of 077 would cut a requested 0640 down to 0600, so the mode check at the end passes
    // only if the log gets its group read bit in spite of it. The umask belongs to the whole
    // process, so it is put back before the first assertion that can leave the test.
    const mode_t saved = ::umask(077);
    app::RunLog log;
    const base::DosResult opened = log.Open(dir.File("run.log"), "2.5", "/bbs/keel\nswap");
    ::umask(saved);
    ASSERT_FALSE(opened.Failed()) << opened.note;
    // The sv suffix keeps the two NULs in the text; as a plain C string it would end at the first
    // one. The expected line stops right after \x01, with the NULs and trailing blanks gone.
    log.Cp437Line(app::RunLog::Mark::Information, " \xFE Processing  TAG\x1b\x01\0\0  "sv);
    log.HostLine(app::RunLog::Mark::Error, "Runtime error 005 at SaveMessagesRa.");
    ASSERT_FALSE(log.Close().Failed());
    const std::string text = testing_support::ReadText(dir.File("run.log"));
    EXPECT_NE(text.find(", KEELSWAP 2.5, /bbs/keel\\u000Aswap\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]  \u25A0 Processing  TAG\\x1B\\x01\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n! "), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(::stat(dir.File("run.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RunLog, AFailedWriteOrCloseIsReportedAtTheClose) {
    for (const Call call : {Call::Write, Call::Close}) {
        SCOPED_TRACE(call);
        TempDir dir;
        app::RunLog log;
        ASSERT_FALSE(log.Open(dir.File("run.log"), "2.5", "keelswap").Failed());
        log.HostLine(app::RunLog::Mark::Information, "a line");
        // The fault starts only after Open and HostLine have succeeded, so Close is the call that
        // meets it and has to report it.
        FaultySystem faulty({call, 1, call == Call::Write ? ENOSPC : EIO});
        const base::DosResult closed = log.Close();
        EXPECT_TRUE(closed.Failed());
        EXPECT_NE(closed.note.find("the log file: cannot write " + dir.File("run.log")), std::string::npos)
            << closed.note;
    }
}

}  // namespace
