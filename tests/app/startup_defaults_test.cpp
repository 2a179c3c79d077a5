#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "config/config_block.h"
#include "config/shipped_config.h"
#include "convert/config_bbs.h"
#include "convert/folder_sys.h"
#include "convert/messages_ra.h"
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
    void TearDown() override {
        config::TheConfig = config::ShippedConfigBlock();
        for (const char* v : {"IMAIL", "QUICKBBS", "RA", "FD"})
            ::unsetenv(v);
    }
};

TEST_F(StartupDefaultsTest, FirstRunTakesTheDirectoriesFromTheEnvironment) {
    ::setenv("IMAIL", "C:\\IMAIL", 1);
    ::setenv("QUICKBBS", "C:\\QBBS\\", 1);
    ::setenv("FD", "/bbs/fd", 1);
    app::StartupDefaults();
    EXPECT_EQ(config::TheConfig.ImailArPath.Get(), "C:\\IMAIL\\IMAIL.AR");
    EXPECT_EQ(config::TheConfig.ConfigBbsPath.Get(), "C:\\QBBS\\CONFIG.BBS");
    EXPECT_EQ(config::TheConfig.MessagesRaPath.Get(), "\\MESSAGES.RA");  // RA not set
    EXPECT_EQ(config::TheConfig.AreasBbsPath.Get(), "AREAS.BBS");
    EXPECT_EQ(config::TheConfig.FolderSysPath.Get(), "/bbs/fd\\FOLDER.SYS");
}

TEST_F(StartupDefaultsTest, LongValueIsCutTo127Characters) {
    const std::string dir(130, 'd');
    ::setenv("IMAIL", dir.c_str(), 1);
    app::StartupDefaults();
    EXPECT_EQ(config::TheConfig.ImailArPath.Get(), (dir + "\\IMAIL.AR").substr(0, 127));
}

TEST_F(StartupDefaultsTest, ConfiguredRunKeepsTheStoredPaths) {
    config::TheConfig.Configured = 1;
    config::TheConfig.ImailArPath.Set("/stored/IMAIL.AR");
    ::setenv("IMAIL", "/elsewhere", 1);
    ::setenv("RA", "/elsewhere", 1);
    ::setenv("QUICKBBS", "/elsewhere", 1);
    ::setenv("FD", "/elsewhere", 1);
    app::StartupDefaults();
    EXPECT_EQ(config::TheConfig.ImailArPath.Get(), "/stored/IMAIL.AR");
    EXPECT_EQ(config::TheConfig.MessagesRaPath.Get(), "MESSAGES.RA");
    EXPECT_EQ(config::TheConfig.ConfigBbsPath.Get(), "CONFIG.BBS");
    EXPECT_EQ(config::TheConfig.FolderSysPath.Get(), "FOLDER.SYS");
}

// What a run loaded or filled must not reach the next one: every run starts from zeros.
TEST_F(StartupDefaultsTest, BoardTablesAreZeroAtEveryStartConfiguredOrNot) {
    const auto allZero = [](const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i)
            if (p[i] != 0) return false;
        return true;
    };
    for (const int configured : {0, 1}) {
        config::TheConfig.Configured = static_cast<uint8_t>(configured);
        std::memset(&convert::TheRaBoardTable, 0xA5, sizeof convert::TheRaBoardTable);
        std::memset(&convert::TheConfigBbsImage, 0xA5, sizeof convert::TheConfigBbsImage);
        std::memset(&convert::TheFolderSlots, 0xA5, sizeof convert::TheFolderSlots);
        app::StartupDefaults();
        EXPECT_TRUE(allZero(&convert::TheRaBoardTable, sizeof convert::TheRaBoardTable)) << configured;
        EXPECT_TRUE(allZero(&convert::TheConfigBbsImage, sizeof convert::TheConfigBbsImage)) << configured;
        EXPECT_TRUE(allZero(&convert::TheFolderSlots, sizeof convert::TheFolderSlots)) << configured;
    }
}

}  // namespace
