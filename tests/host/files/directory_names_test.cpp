// SPDX-License-Identifier: MIT
// A directory's listing: the names found regardless of case and the names of a form beside a
// target, in small directories and in one that takes many reads, a failed or interrupted
// read, and the run's one listing of a directory.
#include "host/files/directory_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "support/system_faults.h"
#include "support/test_support.h"

namespace {

using testing_support::Call;
using testing_support::CallFault;
using testing_support::FaultySystem;
using testing_support::TempDir;
using testing_support::WriteText;

// A descriptor of a directory, closed when it goes.
struct OpenDirectory {
    explicit OpenDirectory(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenDirectory() { ::close(fd); }
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    int fd;
};

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// The names of the directory in the order the system lists them, as readdir gives them.
std::vector<std::string> ListedOrder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// A counter of the calls: a fault that never comes.
CallFault NoFault() {
    return {Call::Getdents, 1 << 30, EIO};
}

TEST(DirectoryNames, NamesAreFoundRegardlessOfCaseAndSorted) {
    TempDir dir;
    for (const char* name : {"MESSAGES.RA", "messages.ra", "Messages.Ra", "CONFIG.BBS", "CONFIG.BBSX",
                             "FOLDER.SY", "\xc3\x89.RA", "\xc3\xa9.ra", "areas.bbs"})
        WriteText(dir.File(name), "x");
    const OpenDirectory open(dir.Path());
    const std::optional<host::NameListing> names = host::ListNames(open.fd);
    ASSERT_TRUE(names);
    const struct {
        const char* name;
        std::vector<std::string> matches;
    } cases[] = {
        {"messages.RA", {"MESSAGES.RA", "Messages.Ra", "messages.ra"}},  // twins, in byte order
        {"MESSAGES.RA",
         {"MESSAGES.RA", "Messages.Ra", "messages.ra"}},  // one written exactly is no less a twin
        {"config.bbs", {"CONFIG.BBS"}},                   // not the longer CONFIG.BBSX
        {"FOLDER.SYS", {}},                               // not the shorter FOLDER.SY
        {"AREAS.BBS", {"areas.bbs"}},
        {"\xc3\xa9.RA", {"\xc3\xa9.ra"}},  // only ASCII letters are folded: not É.RA
        {"", {}},
        {".", {}},  // neither . nor .. is a name of the listing
        {"..", {}},
        {"IMAIL.AR", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Strings(names->CaseMatches(c.name)), c.matches);
    }
}

// The names of one length that begin as a target's do, exactly (case told apart), in the
// order the system lists them.
TEST(DirectoryNames, NamesOfAFormBesideATargetAreFoundInTheListedOrder) {
    TempDir dir;
    for (const char* name : {"OUT.BBS.k-3.tmp", "OUT.BBS.k-1.tmp", "out.bbs.k-2.tmp", "OUT.BBS.k-22.tmp",
                             "OUT.BBS.k-4.tm", "OUT.BBS", "XOUT.BBS.k-5.tmp", "OUT.BBS.k-6.tmp"})
        WriteText(dir.File(name), "x");
    std::vector<std::string> expected;
    for (const std::string& name : ListedOrder(dir.Path()))
        if (name.size() == 15 && name.starts_with("OUT.BBS.k-")) expected.push_back(name);
    ASSERT_EQ(expected.size(), 3u);
    const OpenDirectory open(dir.Path());
    const std::optional<host::NameListing> names = host::ListNames(open.fd);
    ASSERT_TRUE(names);
    EXPECT_EQ(Strings(names->Beginning("OUT.BBS.k-", 15)), expected);
    EXPECT_EQ(Strings(names->Beginning("OUT.BBS", 7)), std::vector<std::string>{"OUT.BBS"});
    EXPECT_TRUE(names->Beginning("OUT.BBS.k-", 300).empty());
    EXPECT_TRUE(names->Beginning("OUT.BBS.K-", 15).empty());
}

// A directory whose records take several reads and more than one block: every name is
// found, once, and the form's names in the listed order.
TEST(DirectoryNames, ABigDirectoryIsListedWhole) {
    TempDir dir;
    const std::string longer(60, 'n');
    constexpr int Count = 3000;
    for (int i = 0; i < Count; ++i)
        WriteText(dir.File(longer + std::to_string(i) + ".Txt"), "");
    const OpenDirectory open(dir.Path());
    FaultySystem counted(NoFault());
    const std::optional<host::NameListing> names = host::ListNames(open.fd);
    ASSERT_TRUE(names);
    EXPECT_GT(counted.Count(Call::Getdents), 3);
    for (int i = 0; i < Count; ++i) {
        const std::string name = longer + std::to_string(i) + ".Txt";
        std::string folded = name;
        for (char& c : folded)
            c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(Strings(names->CaseMatches(folded)), std::vector<std::string>{name});
    }
    std::vector<std::string> expected;
    for (const std::string& name : ListedOrder(dir.Path()))
        if (name.size() == longer.size() + 8) expected.push_back(name);
    ASSERT_EQ(expected.size(), 2000u);
    EXPECT_EQ(Strings(names->Beginning(longer, longer.size() + 8)), expected);
}

// A read that fails gives no listing; an interrupted one is made again.
TEST(DirectoryNames, AFailedReadGivesNothingAndAnInterruptedOneIsMadeAgain) {
    TempDir dir;
    WriteText(dir.File("MESSAGES.RA"), "x");
    const OpenDirectory open(dir.Path());
    for (const int err : {EIO, EINTR}) {
        SCOPED_TRACE(err);
        FaultySystem faulty({Call::Getdents, 1, err});
        const std::optional<host::NameListing> names = host::ListNames(open.fd);
        EXPECT_TRUE(faulty.Hit());
        ASSERT_EQ(names.has_value(), err == EINTR);
        if (names) {
            EXPECT_EQ(Strings(names->CaseMatches("messages.ra")), std::vector<std::string>{"MESSAGES.RA"});
        }
    }
}

// While the listings are shared, a directory is listed once, whichever descriptor of it is
// given, until they are forgotten; without sharing, each look lists it now.
TEST(DirectoryNames, ASharedDirectoryIsListedOnceUntilForgotten) {
    TempDir dir;
    WriteText(dir.File("MESSAGES.RA"), "x");
    const OpenDirectory first(dir.Path()), second(dir.Path());
    const auto matches = [&](int fd) {
        return Strings(host::DirectoryNames(fd)->CaseMatches("Messages.Ra"));
    };
    FaultySystem counted(NoFault());
    {
        host::SharedListings listings;
        EXPECT_EQ(matches(first.fd).size(), 1u);
        WriteText(dir.File("messages.ra"), "planted");
        EXPECT_EQ(matches(second.fd).size(), 1u);
        const int reads = counted.Count(Call::Getdents);
        listings.Forget();
        EXPECT_EQ(matches(first.fd).size(), 2u);
        EXPECT_GT(counted.Count(Call::Getdents), reads);
    }
    ::unlink(dir.File("messages.ra").c_str());
    EXPECT_EQ(matches(first.fd).size(), 1u);
}

}  // namespace
