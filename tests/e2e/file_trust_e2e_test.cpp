// SPDX-License-Identifier: MIT
// Whom a run trusts, end to end: links planted by another user in a board directory that
// others may write (a sticky world-writable one, or one that the other user owns), for a
// run as root and a run as an ordinary user. A refused link stops the run with 5 before
// anything is written and leaves every file outside the board as it was; the operator's
// own links, root's, and another user's link to that user's own file are followed as ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::ListDir;
using testing_support::TempDir;

constexpr uid_t OtherUser = 65533;  // the one who plants
constexpr uid_t ThirdUser = 65532;
constexpr uid_t Nobody = 65534;

enum class Board { Sticky, OtherUsers };
// Its name in a test's name.
void PrintTo(Board board, std::ostream* out) {
    *out << (board == Board::Sticky ? "Sticky" : "OtherUsers");
}

struct LinkCase {
    const char* what;
    const char* owner;   // of the link at MESSAGES.RA: "other", "run" or "root"
    const char* target;  // where it points, under the test's directory
    bool followed;
};
const LinkCase LinkCases[] = {
    {"the other user's link to a root-only file", "other", "outside/secret", false},
    {"the other user's link to a third user's file", "other", "outside/third", false},
    {"the other user's link to the running user's own file", "other", "outside/open/own", false},
    {"the other user's dangling link into a root-only directory", "other", "outside/rootdir/new", false},
    {"a chain with one foreign step", "chain", "outside/secret", false},
    {"the operator's own link", "run", "outside/open/own", true},
    {"a link owned by root", "root", "outside/open/rootowned", true},
    {"the other user's link to that user's own file", "other", "outside/open/others", true},
    {"the other user's dangling link into that user's own directory", "other", "outside/othersdir/new", true},
};

std::vector<uint8_t> Board25600() {
    std::vector<uint8_t> bytes(25600);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

void Put(const std::string& path, uid_t owner, mode_t mode) {
    testing_support::WriteBytes(path, Board25600());
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Every file under dir with its bytes (a link as what it holds).
// Every file under dir with its bytes (a link with its text), but the lock files that a run
// makes once and keeps.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.path().filename() == testing_support::BoardLockName || e.path().extension() == ".lock")
            continue;
        if (e.is_symlink()) {
            const std::string to = std::filesystem::read_symlink(e.path()).string();
            files[e.path().string()] = std::vector<uint8_t>(to.begin(), to.end());
        } else if (e.is_regular_file()) {
            files[e.path().string()] = testing_support::ReadBytes(e.path().string());
        }
    }
    return files;
}

// A case of LinkCases on a board of each kind, for a run as root and as nobody: each a test of
// its own, so that they run side by side.
class LinkTrust : public testing::TestWithParam<std::tuple<bool, Board, size_t>> {};

TEST_P(LinkTrust, LinksOfOtherUsersAreFollowedOnlyToTheirOwnFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "other users' files can only be made as root";
    const auto [asRoot, board, index] = GetParam();
    const LinkCase& c = LinkCases[index];
    const uid_t runUser = asRoot ? 0 : Nobody;
    SCOPED_TRACE(testing::Message() << (asRoot ? "root" : "nobody") << ", "
                                    << (board == Board::Sticky ? "sticky" : "other user's")
                                    << " board: " << c.what);
    TempDir dir;
    // The program's directory is the run's to write: its commit journal lies there.
    ASSERT_EQ(::chmod(dir.Path().c_str(), asRoot ? 0755 : 0777), 0);
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    const std::string boardDir = dir.File("board");
    ASSERT_EQ(::mkdir(boardDir.c_str(), 0777), 0);
    if (board == Board::Sticky) {
        ASSERT_EQ(::chmod(boardDir.c_str(), 01777), 0);
    } else {
        ASSERT_EQ(::chown(boardDir.c_str(), OtherUser, OtherUser), 0);
    }
    for (const char* sub : {"outside", "outside/rootdir", "outside/open"})
        ASSERT_EQ(::mkdir(dir.File(sub).c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.File("outside/open").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(dir.File("outside/othersdir").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.File("outside/othersdir").c_str(), 0777), 0);
    ASSERT_EQ(::chown(dir.File("outside/othersdir").c_str(), OtherUser, OtherUser), 0);
    Put(dir.File("outside/secret"), 0, 0644);
    Put(dir.File("outside/third"), ThirdUser, 0666);
    Put(dir.File("outside/open/own"), runUser, 0644);
    Put(dir.File("outside/open/rootowned"), 0, 0666);
    Put(dir.File("outside/open/others"), OtherUser, 0666);
    const std::string link = boardDir + "/MESSAGES.RA";
    const std::string target = dir.File(c.target);
    const std::string owner = c.owner;
    if (owner == "chain") {
        ASSERT_EQ(::symlink(target.c_str(), (boardDir + "/step").c_str()), 0);
        ASSERT_EQ(::lchown((boardDir + "/step").c_str(), OtherUser, OtherUser), 0);
        ASSERT_EQ(::symlink("step", link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), runUser, runUser), 0);
    } else {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        const uid_t linkOwner = owner == "other" ? OtherUser : owner == "run" ? runUser : 0;
        ASSERT_EQ(::lchown(link.c_str(), linkOwner, linkOwner), 0);
    }
    const std::string exe = testing_support::ConfiguredCopy(
        dir.Path(),
        {"--configured", "1", "--imail-ar", dir.File("IMAIL.AR"), "--messages-ra", "on", "--messages-ra-path",
         link, "--config-bbs", "off", "--folder-sys", "off", "--areas-bbs", "off"});
    if (!asRoot) testing_support::HandLocksToNonOwner(dir.Path());
    const auto outside = Snapshot(dir.File("outside"));
    const auto boardBefore = ListDir(boardDir);
    // An ordinary user cannot give a file away, so a file that the run would write
    // through another user's link could not be that user's: the run stops before
    // the rename, and so does every run after it.
    const bool cannotGive = !asRoot && owner == "other" && c.followed;
    // A dry run and a run; as root, a second run too, which finds the file that the
    // first made or replaced still the link owner's and must do the same; the same
    // answer twice for a run that cannot give the file away.
    std::vector<bool> passes = {true, false};
    if (asRoot || cannotGive) passes.push_back(false);
    for (const bool dry : passes) {
        std::vector<std::string> argv = {exe};
        if (dry) argv.push_back("--dry-run");
        const auto r = asRoot ? testing_support::Run(argv, dir.Path())
                              : testing_support::RunAsNonOwner(argv, dir.Path());
        if (cannotGive && !dry) {
            EXPECT_EQ(r.exitCode, 5) << r.err;
            EXPECT_NE(r.err.find("it is reached through another user's link (" + link +
                                 "), and the new file cannot be given to uid 65533: "),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(Snapshot(dir.File("outside")), outside);
        } else if (c.followed) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            if (dry) {
                EXPECT_NE(r.out.find("(" + target + ")"), std::string::npos) << r.out;
            }
        } else {
            EXPECT_EQ(r.exitCode, 5) << r.out;
            EXPECT_EQ(r.err.rfind("Runtime error 005 at LoadMessagesRa.\nkeelswap: cannot open ", 0), 0u)
                << r.err;
            EXPECT_NE(
                r.err.find("the symbolic link " + (owner == "chain" ? boardDir + "/step" : link) + " of "),
                std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("uid 65533"), std::string::npos) << r.err;
            EXPECT_EQ(Snapshot(dir.File("outside")), outside);
        }
    }
    EXPECT_EQ(ListDir(boardDir), boardBefore);
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (c.followed && !cannotGive) {
        EXPECT_EQ(testing_support::ReadBytes(target).size(), 25600u);
    }
}

// "AsRootStickyBoardTheOtherUsersLinkToARootOnlyFile": the words of the case, each capitalised.
std::string LinkTrustName(const testing::TestParamInfo<LinkTrust::ParamType>& info) {
    const auto [asRoot, board, index] = info.param;
    std::string name = std::string(asRoot ? "AsRoot" : "AsNobody") +
                       (board == Board::Sticky ? "StickyBoard" : "OtherUsersBoard");
    bool wordStart = true;
    for (const char ch : std::string_view(LinkCases[index].what)) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
            wordStart = false;
        } else if (ch != '\'') {
            wordStart = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(FileTrust, LinkTrust,
                         testing::Combine(testing::Bool(), testing::Values(Board::Sticky, Board::OtherUsers),
                                          testing::Range(size_t{0}, std::size(LinkCases))),
                         LinkTrustName);

// A write-only old output, run as the ordinary user who owns it (root would read it anyway):
// the run stops before anything is written, with 5 and the reason, and every file stays.
TEST(FileTrust, AnOldOutputThatCannotBeReadStopsTheRun) {
    if (!testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs a run as nobody";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    testing_support::MakeSampleAreas(dir.File("IMAIL.AR"), 3);
    Put(dir.File("MESSAGES.RA"), Nobody, 0200);
    testing_support::WriteText(dir.File("AREAS.BBS"), "old list\r\n");
    ASSERT_EQ(::chown(dir.File("AREAS.BBS").c_str(), Nobody, Nobody), 0);
    const std::string exe = testing_support::ConfiguredCopy(
        dir.Path(), {"--configured", "1", "--imail-ar", dir.File("IMAIL.AR"), "--messages-ra", "on",
                     "--messages-ra-path", dir.File("MESSAGES.RA"), "--config-bbs", "off", "--folder-sys",
                     "off", "--areas-bbs", "on", "--areas-bbs-path", dir.File("AREAS.BBS")});
    testing_support::HandLocksToNonOwner(dir.Path());
    const auto before = Snapshot(dir.Path());
    const auto r = testing_support::RunAsNonOwner({exe}, dir.Path());
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.err, "Runtime error 005 at LoadMessagesRa.\nkeelswap: cannot open " +
                         dir.File("MESSAGES.RA") + ": permission denied\n");
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

}  // namespace
