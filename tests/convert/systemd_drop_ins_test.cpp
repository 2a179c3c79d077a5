// SPDX-License-Identifier: MIT
// Who a board's service runs as: the drop-ins name the one owner of the output directories,
// or the user named for root's directories, and refuse every board that no single user could
// run safely. (The paths' bytes and systemd's view of the result: tests/e2e/service_e2e_test.cpp.)
#include "convert/systemd_drop_ins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/shipped_config.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The cases expect this uid to carry the name nobody, and this gid to be a group of that user.
// Where the system's user database says otherwise, they fail.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// A directory name below the test's directory, made with this owner, group and mode.
std::string Dir(const TempDir& t, const std::string& name, uid_t owner, gid_t group, unsigned mode) {
    // A directory that is already there is no error, so a case may call this twice with one name.
    // The mode is set by chmod because the umask would take bits away from one given at creation.
    const std::string path = t.File(name);
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

// One board and the answer expected for it. An empty refused means the board is accepted, and only
// then is user looked at.
struct Case {
    const char* what;
    // Sets the board up in the test's directory: its outputs, IMAIL.AR and user.
    std::function<void(const TempDir&, convert::ServiceBoard&)> make;
    std::vector<std::string> refused;  // a piece of each line, in order; none: accepted
    const char* user = "nobody";       // User= of an accepted board
};

// GoogleTest prints a parameter through this operator. Without it a failure would show the raw
// bytes of the struct instead of the case's name.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.what;
}

// Turns one output on and gives it its path. The two member pointers let one helper serve every
// output, but the caller must pass a switch and a path that belong together.
void SetOutput(config::ConfigBlock& b, uint8_t config::ConfigBlock::*make,
               config::CountedString<config::PathCapacity> config::ConfigBlock::*path,
               const std::string& value) {
    b.*make = 1;
    (b.*path).Set(value);
}

class DropInOwners : public testing::TestWithParam<Case> {};

TEST_P(DropInOwners, NameTheBoardsOneUserOrRefuse) {
    // Only root may give a directory to another user, so without root the chown in Dir would fail
    // and the owners would be wrong.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give directories to nobody";
    TempDir t;
    // The starting board has a state directory that already suits nobody and names no user. A case
    // that changes neither is therefore judged by its outputs alone.
    convert::ServiceBoard board{"alpha", config::ShippedConfigBlock(), Dir(t, "state", Nobody, NoGroup, 0750),
                                ""};
    // This directory is root's, yet boards run by nobody are accepted: the input's owner does not
    // count among the owners of the outputs. IMAIL.AR itself is not created, only named.
    board.block.ImailArPath.Set(Dir(t, "imail", 0, 0, 0755) + "/IMAIL.AR");
    // Runs after the defaults are set, so a case can replace the name, the user or the state
    // directory.
    GetParam().make(t, board);
    const convert::DropIns made = convert::MakeDropIns(board);
    // The count must match exactly, so a refusal the case does not expect fails too. It also has
    // to stop the test, because the loop below uses one index for both lists.
    ASSERT_EQ(made.refused.size(), GetParam().refused.size()) << testing::PrintToString(made.refused);
    for (size_t i = 0; i < made.refused.size(); ++i)
        EXPECT_NE(made.refused[i].find(GetParam().refused[i]), std::string::npos) << made.refused[i];
    // A refused board gets no files at all, not even the path unit's, which would start a service
    // that has no user set.
    if (!GetParam().refused.empty()) {
        EXPECT_TRUE(made.files.empty());
        return;
    }
    ASSERT_EQ(made.files.size(), 2u);
    // The directory carries the instance name, so systemd applies the file to the board alpha and
    // not to the other instances of the template.
    EXPECT_EQ(made.files[0].path, "/etc/systemd/system/keelswap@alpha.service.d/keelswap.conf");
    // The line ends on both sides make this match a whole line; a longer name that begins with
    // nobody would not pass.
    EXPECT_NE(made.files[0].text.find(std::string("\nUser=") + GetParam().user + "\n"), std::string::npos)
        << made.files[0].text;
    EXPECT_EQ(made.files[1].path, "/etc/systemd/system/keelswap@alpha.path.d/keelswap.conf");
    // PathChanged= has to stand under the [Path] header, since systemd reads a setting by its
    // section. The path is the one given to the block above.
    EXPECT_NE(made.files[1].text.find("\n[Path]\nPathChanged=" + t.File("imail/IMAIL.AR") + "\n"),
              std::string::npos)
        << made.files[1].text;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, DropInOwners,
    testing::Values(
        Case{"one owner",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // Both outputs share the directory ra, so there are two paths but one owner, and
                 // that owner becomes User= without being named.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 SetOutput(b.block, &config::ConfigBlock::MakeAreasBbs, &config::ConfigBlock::AreasBbsPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/AREAS.BBS");
             },
             {}},
        Case{"root's directory without --user",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // The owner would be root here, and that is not taken over as the service's user:
                 // the board is refused until a user is named.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath, Dir(dir, "ra", 0, 0, 0755) + "/MESSAGES.RA");
             },
             {"is root's; name the service's user with --user NAME"}},
        Case{"root's directory that --user's group may write",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // With mode 0775 nobody gets its write access through the group. Root's ownership
                 // is then no obstacle, and others still cannot write.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", 0, NoGroup, 0775) + "/MESSAGES.RA");
                 b.user = "nobody";
             },
             {}},
        Case{"root's directory that --user cannot write",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // Here the group is root's, so nobody falls under the last digit of 0755, which
                 // allows reading and searching but no writing.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath, Dir(dir, "ra", 0, 0, 0755) + "/MESSAGES.RA");
                 b.user = "nobody";
             },
             {"the service's user nobody cannot write the directory"}},
        Case{"--user root",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // Two lines are expected in this order: the user itself is refused, and the
                 // default state directory, which is nobody's, does not belong to root either.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath, Dir(dir, "ra", 0, 0, 0755) + "/MESSAGES.RA");
                 b.user = "root";
             },
             {"--user root: a board's run is never root's",
              "belongs to nobody (uid 65534), not to the service's user root"}},
        Case{"no such --user",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // An unknown name has no uid to compare with, so this one line is expected and
                 // none about the directories' owners.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 b.user = "no-such-user-here";
             },
             {"--user no-such-user-here: there is no such user"}},
        Case{"two owners",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // One output directory is nobody's and the other root's. With no user named,
                 // neither owner can be picked over the other.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 SetOutput(b.block, &config::ConfigBlock::MakeFolderSys, &config::ConfigBlock::FolderSysPath,
                           Dir(dir, "fd", 0, 0, 0755) + "/FOLDER.SYS");
             },
             {"the output directories belong to more than one user: "}},
        Case{"a directory others may write",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 // 01777 is the mode usual for /tmp. The sticky bit limits who may delete or
                 // rename, but others can still create files, so the right owner does not help.
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 01777) + "/MESSAGES.RA");
             },
             {"is writable by others"}},
        Case{"a missing directory",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 // The directory gone is not made. The first output still gives the board an
                 // owner, so the missing directory is the one thing left to refuse.
                 SetOutput(b.block, &config::ConfigBlock::MakeAreasBbs, &config::ConfigBlock::AreasBbsPath,
                           dir.File("gone/AREAS.BBS"));
             },
             {"does not exist"}},
        Case{"another user's state directory",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 // The outputs settle on nobody as the user, and the state directory is then held
                 // against that user.
                 b.stateDirectory = Dir(dir, "roots", 0, 0, 0750);
             },
             {"roots belongs to root (uid 0), not to the service's user nobody"}},
        Case{"a state directory that is not there",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 // systemd creates the directory named for the board under /var/lib/keelswap; one
                 // anywhere else has to exist beforehand.
                 b.stateDirectory = dir.File("gone");
             },
             {"gone is not there; systemd makes /var/lib/keelswap/alpha alone"}},
        Case{"the state directory systemd makes",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 // The same path that the refusal in the case above names. It is accepted although
                 // the case does not create it.
                 b.stateDirectory = "/var/lib/keelswap/alpha";
             },
             {}},
        Case{"a board name that is no instance name",
             [](const TempDir& dir, convert::ServiceBoard& b) {
                 SetOutput(b.block, &config::ConfigBlock::MakeMessagesRa,
                           &config::ConfigBlock::MessagesRaPath,
                           Dir(dir, "ra", Nobody, NoGroup, 0755) + "/MESSAGES.RA");
                 // A blank is not allowed in a unit's name, and the board's name becomes part of
                 // the units' names and of both files' paths.
                 b.name = "al pha";
             },
             {"is not a unit's instance name"}}));

}  // namespace
