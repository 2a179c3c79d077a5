// SPDX-License-Identifier: MIT
// How a replacement's unnamed temporary file gets its name: straight from its descriptor, and
// where the system refuses that (root without the capability, another user before Linux
// 6.10), through the kernel's own name of the open file in /proc/self/fd. Either way the new
// file is in place and no temporary file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/files/replacing_file.h"
#include "host/system/system_calls.h"
#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// What a test refuses of the ways: none, the link from a descriptor (as the system does for
// a process without the capability), or that and /proc too (a system without /proc).
enum class Refused { None, Descriptor, DescriptorAndProc };

// Passes every call on and notes each linkat's way ("descriptor" or "proc"), refusing those
// it is told to with ENOENT, as the system does.
class LinkWays : public host::SystemCalls {
  public:
    explicit LinkWays(Refused refused) : refused_(refused) { host::UseSystemCalls(this); }
    ~LinkWays() override { host::UseSystemCalls(nullptr); }
    LinkWays(const LinkWays&) = delete;
    LinkWays& operator=(const LinkWays&) = delete;
    int Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
        const bool fromDescriptor = (flags & AT_EMPTY_PATH) != 0 && from[0] == '\0';
        ways += ways.empty() ? "" : " ";
        ways += fromDescriptor ? "descriptor" : "proc";
        if ((fromDescriptor && refused_ != Refused::None) || refused_ == Refused::DescriptorAndProc) {
            errno = ENOENT;
            return -1;
        }
        return SystemCalls::Linkat(fromDir, from, toDir, to, flags);
    }
    std::string ways;

  private:
    Refused refused_;
};

const std::string NewText = "the new bytes";

// Replaces path with NewText through LinkWays; the ways taken, or "failed: NOTE".
std::string ReplaceNoting(const std::string& path, Refused refused) {
    LinkWays noting(refused);
    const base::DosResult done = host::ReplaceWholeHostFile(path, NewText.data(), NewText.size());
    return done.Failed() ? "failed: " + done.note : noting.ways;
}

// Whether this process may name an unnamed file of its own from its descriptor, asked of the
// system directly.
bool SystemLinksFromDescriptor(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool linked = ::linkat(fd, "", AT_FDCWD, (dir + "/probe").c_str(), AT_EMPTY_PATH) == 0;
    ::close(fd);
    if (linked) ::unlink((dir + "/probe").c_str());
    return linked;
}

// The ways a replacement of dir's OUT.BBS takes, as the system allows (without /proc the file
// is made under its name); the new file in place and nothing else left in dir.
void ExpectReplacedFromDescriptorOrThroughProc(const std::string& dir, Refused refused) {
    const bool allowed = refused == Refused::None && SystemLinksFromDescriptor(dir);
    EXPECT_EQ(ReplaceNoting(dir + "/OUT.BBS", refused), allowed ? "descriptor" : "descriptor proc");
    EXPECT_EQ(ReadText(dir + "/OUT.BBS"), NewText);
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"OUT.BBS"});
}

TEST(UnnamedTempFile, IsNamedFromItsDescriptorElseThroughProc) {
    const struct {
        const char* what;
        Refused refused;
    } cases[] = {{"as the system allows", Refused::None},
                 {"the link from a descriptor refused", Refused::Descriptor},
                 {"no /proc either: made under its name", Refused::DescriptorAndProc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteText(dir.File("OUT.BBS"), "old");
        ExpectReplacedFromDescriptorOrThroughProc(dir.Path(), c.refused);
    }
}

// Another user's run, in that user's directory, names its file too, whichever way its
// system allows.
TEST(UnnamedTempFile, AnotherUsersRunNamesItsFileToo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to become another user";
    TempDir dir;
    const std::string board = dir.File("board");
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(board.c_str(), 0755), 0);
    ASSERT_EQ(::chown(board.c_str(), 65534, 65534), 0);
    WriteText(board + "/OUT.BBS", "old");
    ASSERT_EQ(::chown((board + "/OUT.BBS").c_str(), 65534, 65534), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        ExpectReplacedFromDescriptorOrThroughProc(board, Refused::None);
        ::_exit(testing::Test::HasFailure() ? 11 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText(board + "/OUT.BBS"), NewText);
}

}  // namespace
