// What an operator installs: the files `cmake --install` puts under a prefix, and manual pages
// that document every option the programs' --help lists.
#include <gtest/gtest.h>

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
    std::vector<std::string> expected = {"bin/keelswap", "bin/keelswap-config",
                                         "share/doc/keelswap/README.md", "share/man/man1/keelswap-config.1",
                                         "share/man/man1/keelswap.1"};
    for (const std::string& doc : FilesBelow(std::string(SOURCE_DIR) + "/docs"))
        expected.push_back("share/doc/keelswap/docs/" + doc);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesBelow(prefix.Path()), expected);

    const auto version = testing_support::Run({prefix.File("bin/keelswap"), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "KEELSWAP 2.5\n");
    EXPECT_EQ(testing_support::Run({prefix.File("bin/keelswap-config"), "--help"}).exitCode, 0);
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

INSTANTIATE_TEST_SUITE_P(Programs, ManualPage,
                         testing::Values(Page{KEELSWAP_EXE, "keelswap.1", 3},
                                         Page{KEELSWAP_CONFIG_EXE, "keelswap-config.1", 16}));

}  // namespace
