// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "config/config_block.h"
#include "config/shipped_config.h"
#include "convert/conversion.h"
#include "support/test_support.h"

namespace {

// Sets the four variables for one test and restores the settings block afterwards.
class StartupDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::UseHeadlessConsole();
        config::TheConfig = config::ShippedConfigBlock();
        for (const char* v : {"IMAIL", "QUICKBBS", "RA", "FD"})
            ::unsetenv(v);
    }
    // StartupDefaults on a run's tables of its own.
    void StartUp() { app::StartupDefaults(tables_); }
    void TearDown() override {
        config::TheConfig = config::ShippedConfigBlock();
        for (const char* v : {"IMAIL", "QUICKBBS", "RA", "FD"})
            ::unsetenv(v);
    }

  private:
    convert::BoardTables tables_;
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
        config::TheConfig = config::ShippedConfigBlock();
        for (const char* v : {"IMAIL", "QUICKBBS", "RA", "FD"}) {
            if (c.value == nullptr) {
                ::unsetenv(v);
            } else {
                ::setenv(v, c.value, 1);
            }
        }
        StartUp();
        const std::string dir = c.imailAr.substr(0, c.imailAr.size() - 8);  // without "IMAIL.AR"
        EXPECT_EQ(config::TheConfig.ImailArPath.Get(), c.imailAr);
        EXPECT_EQ(config::TheConfig.ConfigBbsPath.Get(), dir + "CONFIG.BBS");
        EXPECT_EQ(config::TheConfig.MessagesRaPath.Get(), dir + "MESSAGES.RA");
        EXPECT_EQ(config::TheConfig.FolderSysPath.Get(), dir + "FOLDER.SYS");
        EXPECT_EQ(config::TheConfig.AreasBbsPath.Get(), here + "/AREAS.BBS");
    }
}

TEST_F(StartupDefaultsTest, LongValueIsCutTo127Characters) {
    const std::string dir(130, 'd');
    ::setenv("IMAIL", dir.c_str(), 1);
    StartUp();
    EXPECT_EQ(config::TheConfig.ImailArPath.Get(), (dir + "/IMAIL.AR").substr(0, 127));
}

TEST_F(StartupDefaultsTest, ConfiguredRunKeepsTheStoredPaths) {
    config::TheConfig.Configured = 1;
    config::TheConfig.ImailArPath.Set("/stored/IMAIL.AR");
    ::setenv("IMAIL", "/elsewhere", 1);
    ::setenv("RA", "/elsewhere", 1);
    ::setenv("QUICKBBS", "/elsewhere", 1);
    ::setenv("FD", "/elsewhere", 1);
    StartUp();
    EXPECT_EQ(config::TheConfig.ImailArPath.Get(), "/stored/IMAIL.AR");
    EXPECT_EQ(config::TheConfig.MessagesRaPath.Get(), "MESSAGES.RA");
    EXPECT_EQ(config::TheConfig.ConfigBbsPath.Get(), "CONFIG.BBS");
    EXPECT_EQ(config::TheConfig.FolderSysPath.Get(), "FOLDER.SYS");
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
        config::TheConfig.Configured = static_cast<uint8_t>(configured);
        convert::BoardTables tables;
        std::memset(&tables.RaBoards, 0xA5, sizeof tables.RaBoards);
        std::memset(&tables.ConfigBbs, 0xA5, sizeof tables.ConfigBbs);
        std::memset(&tables.Folders, 0xA5, sizeof tables.Folders);
        app::StartupDefaults(tables);
        EXPECT_TRUE(allZero(&tables.RaBoards, sizeof tables.RaBoards)) << configured;
        EXPECT_TRUE(allZero(&tables.ConfigBbs, sizeof tables.ConfigBbs)) << configured;
        EXPECT_TRUE(allZero(&tables.Folders, sizeof tables.Folders)) << configured;
    }
}

}  // namespace
