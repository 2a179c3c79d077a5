// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main_flow.h"
#include "app/run.h"
#include "config/config_block.h"
#include "config/shipped_config.h"
#include "convert/conversion.h"
#include "support/test_support.h"

namespace {

// Sets the four variables for one test; each start is a fresh run of settings_.
class StartupDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::UseHeadlessConsole();
        for (const char* v : {"IMAIL", "QUICKBBS", "RA", "FD"})
            ::unsetenv(v);
    }
    // StartupDefaults on a fresh run of settings_; the run's settings after it.
    config::ConfigBlock StartUp() {
        app::Run run(settings_, "", testing_support::TestConsole());
        app::StartupDefaults(run);
        return run.settings;
    }
    void TearDown() override {
        for (const char* v : {"IMAIL", "QUICKBBS", "RA", "FD"})
            ::unsetenv(v);
    }

    config::ConfigBlock settings_ = config::ShippedConfigBlock();
};

// The first run's paths: each file in its variable's directory, joined with "/" unless the
// value uses only "\\"; unset or empty, the current directory in full, as AREAS.BBS always is.
TEST_F(StartupDefaultsTest, FirstRunTakesTheDirectoriesFromTheEnvironmentOrTheCurrentOne) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    const struct {
        const char* value;  // nullptr: not set
        std::string imailAr;
    } cases[] = {
        {nullptr, here + "/IMAIL.AR"},
        {"", here + "/IMAIL.AR"},
        {"/bbs/imail", "/bbs/imail/IMAIL.AR"},
        {"/bbs/imail/", "/bbs/imail/IMAIL.AR"},
        {"C:\\IMAIL", "C:\\IMAIL\\IMAIL.AR"},
        {"C:\\IMAIL\\", "C:\\IMAIL\\IMAIL.AR"},
        {"/bbs\\imail", "/bbs\\imail/IMAIL.AR"},  // both separators: "/"
        {"imail", "imail/IMAIL.AR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
        settings_ = config::ShippedConfigBlock();
        for (const char* v : {"IMAIL", "QUICKBBS", "RA", "FD"}) {
            if (c.value == nullptr) {
                ::unsetenv(v);
            } else {
                ::setenv(v, c.value, 1);
            }
        }
        const config::ConfigBlock after = StartUp();
        const std::string dir = c.imailAr.substr(0, c.imailAr.size() - 8);  // without "IMAIL.AR"
        EXPECT_EQ(after.ImailArPath.Get(), c.imailAr);
        EXPECT_EQ(after.ConfigBbsPath.Get(), dir + "CONFIG.BBS");
        EXPECT_EQ(after.MessagesRaPath.Get(), dir + "MESSAGES.RA");
        EXPECT_EQ(after.FolderSysPath.Get(), dir + "FOLDER.SYS");
        EXPECT_EQ(after.AreasBbsPath.Get(), here + "/AREAS.BBS");
    }
}

// The defaults go into the run's settings; the block the save finds in the program stays as
// the program was loaded.
TEST_F(StartupDefaultsTest, TheRunsSettingsTakeTheDefaultsAndTheStoredBlockStaysAsLoaded) {
    const config::ConfigBlock stored = config::TheConfig;
    ::setenv("IMAIL", "/bbs/imail", 1);
    const config::ConfigBlock after = StartUp();
    EXPECT_EQ(after.ImailArPath.Get(), "/bbs/imail/IMAIL.AR");
    EXPECT_EQ(std::memcmp(&config::TheConfig, &stored, sizeof stored), 0);
}

TEST_F(StartupDefaultsTest, LongValueIsCutTo127Characters) {
    const std::string dir(130, 'd');
    ::setenv("IMAIL", dir.c_str(), 1);
    const config::ConfigBlock after = StartUp();
    EXPECT_EQ(after.ImailArPath.Get(), (dir + "/IMAIL.AR").substr(0, 127));
}

TEST_F(StartupDefaultsTest, ConfiguredRunKeepsTheStoredPaths) {
    settings_.Configured = 1;
    settings_.ImailArPath.Set("/stored/IMAIL.AR");
    ::setenv("IMAIL", "/elsewhere", 1);
    ::setenv("RA", "/elsewhere", 1);
    ::setenv("QUICKBBS", "/elsewhere", 1);
    ::setenv("FD", "/elsewhere", 1);
    const config::ConfigBlock after = StartUp();
    EXPECT_EQ(after.ImailArPath.Get(), "/stored/IMAIL.AR");
    EXPECT_EQ(after.MessagesRaPath.Get(), "MESSAGES.RA");
    EXPECT_EQ(after.ConfigBbsPath.Get(), "CONFIG.BBS");
    EXPECT_EQ(after.FolderSysPath.Get(), "FOLDER.SYS");
}

// What tables held before must not reach the run: every run's tables start from zeros.
TEST_F(StartupDefaultsTest, BoardTablesAreZeroAtEveryStartConfiguredOrNot) {
    const auto allZero = [](const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i)
            if (p[i] != 0) return false;
        return true;
    };
    for (const int configured : {0, 1}) {
        settings_.Configured = static_cast<uint8_t>(configured);
        app::Run run(settings_, "", testing_support::TestConsole());
        convert::BoardTables& tables = run.conversion.Tables;
        std::memset(&tables.RaBoards, 0xA5, sizeof tables.RaBoards);
        std::memset(&tables.ConfigBbs, 0xA5, sizeof tables.ConfigBbs);
        std::memset(&tables.Folders, 0xA5, sizeof tables.Folders);
        app::StartupDefaults(run);
        EXPECT_TRUE(allZero(&tables.RaBoards, sizeof tables.RaBoards)) << configured;
        EXPECT_TRUE(allZero(&tables.ConfigBbs, sizeof tables.ConfigBbs)) << configured;
        EXPECT_TRUE(allZero(&tables.Folders, sizeof tables.Folders)) << configured;
    }
}

}  // namespace
