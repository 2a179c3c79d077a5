// SPDX-License-Identifier: MIT
// keelswap-config COPY --upgrade after the package is upgraded: a board's copy made from an
// older program becomes the installed one with the copy's own settings, owner and mode, and
// nothing else is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/config_block.h"
#include "config/config_marker.h"
#include "config/shipped_config.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ListDir;
using testing_support::ReadBytes;
using testing_support::TempDir;

constexpr uid_t Nobody = 65534;

// An installation under root/usr and a board directory root/bbs beside it.
struct Installation {
    TempDir root;
    std::string bin, keelswap, config, board;
    Installation() {
        const auto installed =
            testing_support::Run({CMAKE_EXE, "--install", BUILD_DIR, "--prefix", root.File("usr")});
        EXPECT_EQ(installed.exitCode, 0) << installed.err;
        bin = root.File("usr/bin");
        keelswap = bin + "/keelswap";
        config = bin + "/keelswap-config";
        board = root.File("bbs");
        fs::create_directory(board);
    }
    // A board's copy of an older release: the installed program with its version patched
    // (the compiler builds the text of --version in place, so the log file's heading shows it),
    // set up with these options.
    std::string OldCopy(const std::vector<std::string>& options) const {
        const std::string copy = board + "/keelswap";
        std::vector<uint8_t> bytes = ReadBytes(keelswap);
        const std::string version(
            "\0"
            "2.5\0",
            5);
        for (auto at = bytes.begin();
             (at = std::search(at, bytes.end(), version.begin(), version.end())) != bytes.end(); ++at)
            *(at + 3) = '4';
        testing_support::WriteBytes(copy, bytes);
        EXPECT_EQ(::chmod(copy.c_str(), 0755), 0);
        std::vector<std::string> argv = {config, copy};
        argv.insert(argv.end(), options.begin(), options.end());
        const auto set = testing_support::Run(argv);
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_NE(LoggedVersion(copy).find(", KEELSWAP 2.4, "), std::string::npos);
        return copy;
    }
    // The heading that a run of program writes into a log file: its version and path.
    std::string LoggedVersion(const std::string& program) const {
        const std::string log = root.File("version.log");
        fs::remove(log);
        testing_support::Run({program, "--dry-run", "--log", log}, root.Path());
        const std::string text = testing_support::ReadText(log);
        return text.substr(0, text.find('\n'));
    }
};

// Where a program file's settings begin, past its marker.
size_t SettingsAt(const std::vector<uint8_t>& bytes) {
    const auto found = config::FindSettingsBlock(
        bytes.data(), bytes.size(), config::ShippedConfigBlock().ConfigMarker.text, config::SavedSize);
    EXPECT_TRUE(found.has_value());
    return found.value_or(0);
}

std::vector<uint8_t> Settings(const std::vector<uint8_t>& bytes) {
    const size_t at = SettingsAt(bytes);
    return {bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + config::SavedSize)};
}

// The upgraded copy is the installed program byte for byte but for its settings, which are the
// old copy's; it keeps its owner, group and permission bits, less a set-uid or set-gid bit; no
// name is left beside it; and it converts as it did. A test for each mode of the old copy, so
// that they run side by side.
class OlderCopy : public testing::TestWithParam<unsigned> {};

TEST_P(OlderCopy, BecomesTheInstalledProgramWithItsOwnSettings) {
    const unsigned mode = GetParam();
    Installation inst;
    testing_support::MakeSampleAreas(inst.board + "/IMAIL.AR", 5);
    const std::string copy =
        inst.OldCopy({"--configured", "1", "--imail-ar", inst.board + "/IMAIL.AR", "--messages-ra", "off",
                      "--config-bbs", "off", "--folder-sys", "off", "--areas-bbs", "on", "--areas-bbs-path",
                      inst.board + "/AREAS.BBS", "--default", "read=10", "--group", "C:write=30"});
    const uid_t owner = testing_support::NonOwnerIsAnotherUser() ? Nobody : ::geteuid();
    ASSERT_EQ(::chown(copy.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(copy.c_str(), mode), 0);
    const std::vector<uint8_t> old = ReadBytes(copy);
    const std::string shown = testing_support::Run({inst.config, copy}).out;
    const std::vector<std::string> names = ListDir(inst.board);

    const auto r = testing_support::Run({inst.config, copy, "--upgrade"}, inst.board);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, copy + ": now the program of " + inst.keelswap + ", with its own settings\n");

    std::vector<uint8_t> upgraded = ReadBytes(copy);
    const std::vector<uint8_t> installed = ReadBytes(inst.keelswap);
    EXPECT_EQ(Settings(upgraded), Settings(old));
    ASSERT_EQ(upgraded.size(), installed.size());
    const size_t at = SettingsAt(installed);
    std::copy_n(installed.begin() + static_cast<long>(at), config::SavedSize,
                upgraded.begin() + static_cast<long>(at));
    EXPECT_TRUE(upgraded == installed) << "the bytes outside the settings are not the installed program's";
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, owner);
    EXPECT_EQ(st.st_mode & 07777, mode & 0777);
    EXPECT_EQ(ListDir(inst.board), names);
    EXPECT_EQ(testing_support::Run({inst.config, copy}).out, shown);
    EXPECT_NE(inst.LoggedVersion(copy).find(", KEELSWAP 2.5, "), std::string::npos);
    const auto run = testing_support::Run({copy}, inst.board);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // Once more: the same bytes; a set-uid bit that came back meanwhile goes all the same.
    ASSERT_EQ(::chmod(copy.c_str(), mode), 0);
    const auto again = testing_support::Run({inst.config, copy, "--upgrade"}, inst.board);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & 0777);
}

INSTANTIATE_TEST_SUITE_P(Upgrade, OlderCopy, testing::Values(0750u, 04755u, 02750u),
                         [](const testing::TestParamInfo<unsigned>& mode) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Mode%04o", mode.param);
                             return std::string(name);
                         });

struct Refused {
    const char* what;
    // Makes the file to upgrade in the installation's board and returns its path.
    std::function<std::string(const Installation&)> make;
    int exitCode;
    const char* message;
    bool needsRoot = false;
};

std::ostream& operator<<(std::ostream& os, const Refused& r) {
    return os << r.what;
}

class UpgradeRefusal : public testing::TestWithParam<Refused> {};

TEST_P(UpgradeRefusal, NamesTheCauseAndTouchesNothing) {
    if (GetParam().needsRoot && !testing_support::NonOwnerIsAnotherUser()) GTEST_SKIP() << "needs root";
    Installation inst;
    const std::string target = GetParam().make(inst);
    const std::vector<uint8_t> before = ReadBytes(target);
    const std::vector<uint8_t> program = ReadBytes(inst.keelswap);
    const std::vector<std::string> names = ListDir(inst.board);
    const auto r = testing_support::Run({inst.config, target, "--upgrade"}, inst.board);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(target), before);
    EXPECT_EQ(ReadBytes(inst.keelswap), program);
    EXPECT_EQ(ListDir(inst.board), names);
}

std::string OldCopy(const Installation& inst) {
    return inst.OldCopy({"--configured", "1"});
}

INSTANTIATE_TEST_SUITE_P(
    Upgrade, UpgradeRefusal,
    testing::Values(Refused{"a hard-linked copy",
                            [](const Installation& inst) {
                                const std::string copy = OldCopy(inst);
                                fs::create_hard_link(copy, inst.board + "/keelswap.old");
                                return copy;
                            },
                            5, "has 2 links"},
                    Refused{"a text file",
                            [](const Installation& inst) {
                                testing_support::WriteText(inst.board + "/keelswap",
                                                           "#!/bin/sh\necho hello\n");
                                return inst.board + "/keelswap";
                            },
                            65, "it is not a keelswap program file"},
                    Refused{"a program without a settings block",
                            [](const Installation& inst) {
                                fs::copy_file("/bin/true", inst.board + "/keelswap");
                                return inst.board + "/keelswap";
                            },
                            65, "it is not a keelswap program file"},
                    Refused{"the installed program", [](const Installation& inst) { return inst.keelswap; },
                            5, "is the installed program"},
                    Refused{"the installed program through a link",
                            [](const Installation& inst) {
                                fs::create_symlink(inst.keelswap, inst.board + "/keelswap");
                                return inst.board + "/keelswap";
                            },
                            5, "is the installed program"},
                    Refused{"the installed program through another name",
                            [](const Installation& inst) {
                                fs::create_hard_link(inst.keelswap, inst.board + "/keelswap");
                                return inst.board + "/keelswap";
                            },
                            5, "/keelswap itself; name a board's own copy"},
                    Refused{"another user's link to root's copy",
                            [](const Installation& inst) {
                                const std::string copy = OldCopy(inst);
                                fs::rename(copy, inst.board + "/roots");
                                fs::create_symlink(inst.board + "/roots", copy);
                                EXPECT_EQ(::lchown(copy.c_str(), Nobody, Nobody), 0);
                                return copy;
                            },
                            5, "is followed only to that user's own files", true}));

}  // namespace
