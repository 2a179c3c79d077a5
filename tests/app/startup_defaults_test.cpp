#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "config/config_block.h"
#include "config/shipped_config.h"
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
    app::StartupDefaults();
    EXPECT_EQ(config::TheConfig.ImailArPath.Get(), "/stored/IMAIL.AR");
    EXPECT_EQ(config::TheConfig.MessagesRaPath.Get(), "MESSAGES.RA");
}

}  // namespace
