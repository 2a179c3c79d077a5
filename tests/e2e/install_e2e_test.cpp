// SPDX-License-Identifier: MIT
// What an operator installs: the files `cmake --install` puts under a prefix, and manual pages
// that document every option the programs' --help lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Every file below root, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_directory()) files.push_back(fs::relative(e.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Install, APrefixGetsTheProgramsThePagesAndTheDocumentsAndNothingElse) {
    TempDir prefix;
    const auto r = testing_support::Run({CMAKE_EXE, "--install", BUILD_DIR, "--prefix", prefix.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> expected = {"bin/keelswap",
                                         "bin/keelswap-config",
                                         "etc/logrotate.d/keelswap",
                                         "lib/systemd/system/keelswap@.path",
                                         "lib/systemd/system/keelswap@.service",
                                         "lib/systemd/system/keelswap@.timer",
                                         "share/doc/keelswap/README.md",
                                         "share/doc/keelswap/examples/crontab",
                                         "share/doc/keelswap/changelog.gz",
                                         "share/doc/keelswap/copyright",
                                         "share/keelswap/installed",
                                         "share/man/man1/keelswap-config.1.gz",
                                         "share/man/man1/keelswap.1.gz"};
    // The operator's documents; docs/layout.md is the developers'.
    for (const char* doc : {"outputs.md", "report.schema.json", "setup.md", "terminals.md"})
        expected.push_back(std::string("share/doc/keelswap/docs/") + doc);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(prefix.Path()), expected);

    const auto version = testing_support::Run({prefix.File("bin/keelswap"), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "KEELSWAP 2.5\n");
    EXPECT_EQ(testing_support::Run({prefix.File("bin/keelswap-config"), "--help"}).exitCode, 0);
}

// An install that fails part-way never leaves a program without the marker that keeps the
// setup off it: the marker goes in first. Something in the marker's place (a file where its
// directory would be: root writes through a read-only directory) stops the install there.
TEST(Install, AFailedInstallLeavesNoProgramWithoutItsMarker) {
    TempDir prefix;
    testing_support::WriteText(prefix.File("share"), "in the way\n");
    const auto r = testing_support::Run({CMAKE_EXE, "--install", BUILD_DIR, "--prefix", prefix.Path()});
    EXPECT_NE(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(testing_support::PathExists(prefix.File("bin/keelswap")));
    EXPECT_FALSE(testing_support::PathExists(prefix.File("bin/keelswap-config")));
}

// The installed program is its package's: the setup, /C and keelswap-config refuse it with 5
// and the command that makes a board's own copy, whatever the prefix, and leave it as it was.
TEST(Install, TheInstalledProgramIsNeverSetUpButACopyOfItIs) {
    for (const char* sub : {"usr", "opt/keelswap"}) {
        TempDir root;
        const std::string prefix = root.File(sub);
        ASSERT_EQ(testing_support::Run({CMAKE_EXE, "--install", BUILD_DIR, "--prefix", prefix}).exitCode, 0);
        const std::string program = prefix + "/bin/keelswap";
        const std::vector<uint8_t> before = testing_support::ReadBytes(program);
        const std::vector<std::vector<std::string>> refused = {
            {program},
            {program, "/C"},
            {prefix + "/bin/keelswap-config", program, "--configured", "1"},
        };
        // Both programs say it alike, one sentence a line.
        const std::string refusal =
            program +
            " is the installed program, which its package owns; it is never set up "
            "itself.\nMake the board's own copy and set that up (BBSDIR: a directory of "
            "the board):\n  cp " +
            program + " BBSDIR/keelswap && ";
        for (const auto& argv : refused) {
            const auto r = testing_support::Run(argv, root.Path());
            EXPECT_EQ(r.exitCode, 5) << argv.back() << r.err;
            EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
        }
        // A dry run of it points to the board's copy as well, not to a setup it refuses.
        const auto dry = testing_support::Run({program, "--dry-run"}, root.Path());
        EXPECT_EQ(dry.exitCode, 1);
        EXPECT_EQ(dry.err, "keelswap: not set up yet, so there is no run to try.\n" + refusal +
                               "BBSDIR/keelswap /C\n");
        EXPECT_EQ(testing_support::ReadBytes(program), before);
        EXPECT_EQ(testing_support::ListDir(root.Path()),
                  std::vector<std::string>{sub == std::string("usr") ? "usr" : "opt"});

        // A copy beside the board has no marker and is set up as any copy.
        const std::string copy = root.File("keelswap");
        fs::copy_file(program, copy);
        const auto configured = testing_support::Run(
            {prefix + "/bin/keelswap-config", copy, "--configured", "1", "--areas-bbs", "on"}, root.Path());
        EXPECT_EQ(configured.exitCode, 0) << configured.err;
        EXPECT_EQ(testing_support::Run({copy}, root.Path()).exitCode, 2);  // converts: no IMAIL.AR here
    }
}

// Whether an ELF file still holds its symbol table or debugging sections: their names stand
// in the section-name table only while they are there.
bool HoldsSymbols(const std::string& path) {
    const std::vector<uint8_t> bytes = testing_support::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    return text.find(std::string(".symtab\0", 8)) != std::string::npos ||
           text.find(".debug_info") != std::string::npos;
}

// The Debian package as cpack makes it, made once for the tests below, and its files.
class Package : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        work_ = new TempDir;
        const std::string cpack = fs::path(CMAKE_EXE).parent_path() / "cpack";
        const auto made = testing_support::Run({cpack, "-G", "DEB", "-B", work_->Path(), "--config",
                                                std::string(BUILD_DIR) + "/CPackConfig.cmake"},
                                               work_->Path());
        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
        for (const std::string& name : testing_support::ListDir(work_->Path()))
            if (name.ends_with(".deb")) package_ = work_->File(name);
        ASSERT_FALSE(package_.empty());
        files_ = work_->File("files");
        ASSERT_EQ(testing_support::Run({"/usr/bin/dpkg-deb", "-x", package_, files_}).exitCode, 0);
    }
    static void TearDownTestSuite() {
        delete work_;
        work_ = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(package_.empty()) << "the package was not made"; }

    static TempDir* work_;
    static std::string package_, files_;
};
TempDir* Package::work_ = nullptr;
std::string Package::package_, Package::files_;

// Compressed pages, the copyright and the changelog, stripped programs, and no error from
// lintian where lintian is installed.
TEST_F(Package, HoldsWhatDebianExpectsAndLintianFindsNoError) {
    for (const char* name :
         {"usr/share/man/man1/keelswap.1.gz", "usr/share/man/man1/keelswap-config.1.gz",
          "usr/share/doc/keelswap/copyright", "usr/share/doc/keelswap/changelog.gz",
          "usr/share/keelswap/installed", "usr/lib/systemd/system/keelswap@.service",
          "usr/lib/systemd/system/keelswap@.path", "usr/lib/systemd/system/keelswap@.timer",
          "etc/logrotate.d/keelswap", "usr/share/doc/keelswap/examples/crontab"})
        EXPECT_TRUE(testing_support::PathExists(files_ + "/" + name)) << name;
    EXPECT_FALSE(testing_support::PathExists(files_ + "/usr/share/man/man1/keelswap.1"));
    // The package's units run the package's program; its logrotate file is a conffile.
    EXPECT_NE(testing_support::ReadText(files_ + "/usr/lib/systemd/system/keelswap@.service")
                  .find("\nExecStart=/usr/bin/keelswap --not-as-root "),
              std::string::npos);
    const std::string control = work_->File("control");
    ASSERT_EQ(testing_support::Run({"/usr/bin/dpkg-deb", "-e", package_, control}).exitCode, 0);
    EXPECT_EQ(testing_support::ReadText(control + "/conffiles"), "/etc/logrotate.d/keelswap\n");
    EXPECT_EQ(testing_support::ReadText(files_ + "/usr/share/doc/keelswap/copyright")
                  .rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", 0),
              0u);
    for (const char* program : {"usr/bin/keelswap", "usr/bin/keelswap-config"})
        EXPECT_FALSE(HoldsSymbols(files_ + "/" + program)) << program << " is not stripped";

    if (::access("/usr/bin/lintian", X_OK) != 0)
        GTEST_SKIP() << "lintian is not installed (tools/install-deps)";
    const auto lint = testing_support::Run({"/usr/bin/lintian", "--fail-on", "error", package_});
    EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;
}

// The package's programs are built as Debian builds security-relevant tools (CMakeLists.txt):
// hardening-check finds PIE, the stack protector, fortified functions, full RELRO and
// immediate binding, and lintian, showing its informational tags too, has no hardening tag.
// Control-flow protection is not asked for: the C library's start files on this release carry
// no CET marker, so no program linked against them can have one (readelf -n shows it). The
// package is built with GCC; built with clang, glibc's headers (before 2.40) fortify memcpy
// alone, which lintian does not count, so there its hardening-no-fortify-functions is expected.
TEST_F(Package, ItsProgramsAreHardened) {
    if (!KEELSWAP_HARDENED)
        GTEST_SKIP() << "a debug or sanitizer build, which is not hardened (CMakeLists.txt)";
    if (::access("/usr/bin/hardening-check", X_OK) != 0 || ::access("/usr/bin/lintian", X_OK) != 0)
        GTEST_SKIP() << "hardening-check or lintian is not installed (tools/install-deps)";
    for (const char* program : {"usr/bin/keelswap", "usr/bin/keelswap-config"}) {
        const auto check =
            testing_support::Run({"/usr/bin/hardening-check", "--nocfprotection", files_ + "/" + program});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        // Each program calls fortified functions, so no lintian override is needed for them.
        EXPECT_NE(check.out.find("Fortify Source functions: yes"), std::string::npos) << check.out;
    }
    const auto lint =
        testing_support::Run({"/usr/bin/lintian", "--display-info", "--show-overrides", package_});
    std::istringstream lines(lint.out);
    for (std::string line; std::getline(lines, line);) {
        if (KEELSWAP_BUILT_BY_CLANG && line.find(": hardening-no-fortify-functions [") != std::string::npos)
            continue;
        EXPECT_EQ(line.find("hardening-"), std::string::npos) << line;
    }
}

// The page's text with the roff escapes for hyphens and fonts taken out.
std::string PageText(const std::string& page) {
    std::string text = testing_support::ReadText(std::string(SOURCE_DIR) + "/man/" + page);
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

// The words of a --help text that are options: -x, --word, /X (brackets and commas dropped).
std::vector<std::string> OptionsIn(const std::string& help) {
    std::vector<std::string> options;
    std::istringstream words(help);
    const std::regex option(R"((--?[a-z][a-z-]*|/[A-Z?]))");
    for (std::string w; words >> w;) {
        w = std::regex_replace(w, std::regex(R"(^\[|[\],.]+$)"), "");
        if (std::regex_match(w, option)) options.push_back(w);
    }
    return options;
}

struct Page {
    const char* program;
    const char* page;
    size_t leastOptions;  // so that a help text the pattern misses cannot pass
};

std::ostream& operator<<(std::ostream& os, const Page& p) {
    return os << p.page;
}

class ManualPage : public testing::TestWithParam<Page> {};

TEST_P(ManualPage, NamesEveryOptionOfTheHelp) {
    const auto help = testing_support::Run({GetParam().program, "--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::string text = PageText(GetParam().page);
    const std::vector<std::string> options = OptionsIn(help.out);
    EXPECT_GE(options.size(), GetParam().leastOptions) << help.out;
    for (const std::string& o : options) {
        const std::regex word("(^|[^A-Za-z-])" + std::regex_replace(o, std::regex(R"([/?])"), R"(\$&)") +
                              "($|[^A-Za-z-])");
        EXPECT_TRUE(std::regex_search(text, word)) << o << " is not in " << GetParam().page;
    }
}

// Every line of the page as man renders it for an 80-column terminal fits, the examples (which
// are not filled) among them: a line that runs on cannot be copied as it stands.
TEST_P(ManualPage, FitsEightyColumnsAsManRendersIt) {
    if (::access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed (tools/install-deps)";
    const auto shown = testing_support::Run({"/usr/bin/env", "MANWIDTH=80", "/usr/bin/man", "-l",
                                             std::string(SOURCE_DIR) + "/man/" + GetParam().page});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_GT(shown.out.size(), 1000u);
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
        // Columns are characters: UTF-8 continuation bytes take none.
        const auto columns = std::count_if(line.begin(), line.end(),
                                           [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; });
        EXPECT_LE(columns, 80) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPage,
                         testing::Values(Page{KEELSWAP_EXE, "keelswap.1", 3},
                                         Page{KEELSWAP_CONFIG_EXE, "keelswap-config.1", 16}));

}  // namespace
