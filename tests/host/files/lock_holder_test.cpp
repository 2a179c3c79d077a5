// SPDX-License-Identifier: MIT
// Who counts as a stranger holding IMAIL.AR's lock, and how a holder is named: the system's
// own account of the holder (/proc) decides, and a holder whose user it does not tell is
// waited for as any other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "host/files/board_locks.h"
#include "host/files/trusted_walk.h"
#include "host/system/kernel_files.h"
#include "support/system_faults.h"
#include "support/test_support.h"

namespace {

// A file that a process named "holder" holds locked, and its status.
struct LockedFile {
    static std::string Written(const std::string& path) {
        testing_support::WriteText(path, "x");
        return path;
    }
    testing_support::TempDir dir;
    const std::string path = Written(dir.File("locked"));
    testing_support::HeldFlock held{path, "holder"};
    struct stat st {};
    LockedFile() { EXPECT_EQ(::stat(path.c_str(), &st), 0); }
};

TEST(LockHolder, AStrangerIsNeitherTheRunsUserRootNorTheFilesOwnerOrGroup) {
    const uid_t me = ::geteuid(), other = me == 4242 ? 4243 : 4242;
    struct stat file {};
    file.st_uid = 1500;
    file.st_gid = 1600;
    const struct {
        const char* what;
        std::optional<uid_t> user;
        std::vector<gid_t> groups;
        bool stranger;
    } cases[] = {
        {"the user not told", std::nullopt, {}, false},
        {"the run's user", me, {1}, false},
        {"root", 0, {1}, false},
        {"the file's owner", 1500, {1}, false},
        {"in the file's group", other, {1, 1600}, false},
        {"anyone else", other, {1, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::LockHolderFound holder{"123", "holder", c.user, c.groups};
        EXPECT_EQ(holder.StrangerTo(file), c.stranger);
    }
}

TEST(LockHolder, IsNamedWithItsProcessAndUser) {
    const LockedFile locked;
    ASSERT_TRUE(locked.held.Held());
    const testing_support::HeldFlock& held = locked.held;
    const struct stat& st = locked.st;
    const std::optional<host::LockHolderFound> found = host::FindLockHolder(st.st_dev, st.st_ino);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, std::to_string(held.Pid()));
    EXPECT_EQ(found->process, "holder");
    EXPECT_EQ(found->user, ::geteuid());
    EXPECT_EQ(found->Words(),
              "process " + std::to_string(held.Pid()) + " (holder) of user " + host::UserWords(::geteuid()));
    EXPECT_FALSE(found->StrangerTo(st));
}

// The kernel's files are read through the table of system calls, in this order: /proc/locks,
// the holder's comm, its status. One that cannot be opened or read leaves its part of the
// holder unnamed and the rest as found; a short read goes on to the end.
TEST(LockHolder, WhatTheKernelsFilesCannotTellIsLeftUnnamed) {
    const LockedFile locked;
    ASSERT_TRUE(locked.held.Held());
    const testing_support::HeldFlock& held = locked.held;
    const struct stat& st = locked.st;
    using testing_support::Call;
    const struct {
        const char* what;
        testing_support::CallFault fault;
        bool found;
        const char* process;
        bool user;
    } cases[] = {
        {"/proc/locks not opened", {Call::Open, 1, EACCES}, false, "", false},
        {"/proc/locks not read", {Call::Read, 1, EIO}, false, "", false},
        {"/proc/locks read in parts", {Call::Read, 1, 0}, true, "holder", true},
        {"its comm not opened", {Call::Open, 2, ENOENT}, true, "", true},
        {"its status not opened", {Call::Open, 3, ENOENT}, true, "holder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::FaultySystem faulty(c.fault);
        const std::optional<host::LockHolderFound> found = host::FindLockHolder(st.st_dev, st.st_ino);
        EXPECT_TRUE(faulty.Hit());
        ASSERT_EQ(found.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(found->pid, std::to_string(held.Pid()));
        EXPECT_EQ(found->process, c.process);
        EXPECT_EQ(found->user.has_value(), c.user);
    }
}

// A process file is read for a process id of digits alone, never for another path under /proc.
TEST(LockHolder, AProcessFileIsReadForAProcessIdOnly) {
    const std::string me = std::to_string(::getpid());
    EXPECT_EQ(host::ReadProcessFile(me, host::ProcessFile::Status).rfind("Name:", 0), 0u);
    EXPECT_FALSE(host::ReadProcessFile(me, host::ProcessFile::Name).empty());
    for (const std::string& pid :
         std::vector<std::string>{"", "self", "../" + me, me + "/task/" + me, "-1", "1 "}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(host::ReadProcessFile(pid, host::ProcessFile::Status), "");
    }
}

}  // namespace
