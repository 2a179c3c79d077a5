// SPDX-License-Identifier: MIT
// How often a run reaches each of its files, counted through the table of system calls: the
// table of docs/layout.md ("How a run reaches its files"), held here. A run that walks a file
// once more, or opens or locks it once more, changes a count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <map>
#include <string>
#include <vector>

#include "convert/output_run.h"
#include "host/system/system_calls.h"

namespace {

struct Reached {
    int looked = 0;  // fstatat of the name: once by each walk that ends at it, once by each later look
    int opened = 0;  // openat of the name to read or write it (not a step of a walk)
    int locked = 0;  // flock of a descriptor opened at the name
    bool operator==(const Reached&) const = default;
};

[[maybe_unused]] void PrintTo(const Reached& r, std::ostream* os) {
    *os << "looked " << r.looked << ", opened " << r.opened << ", locked " << r.locked;
}

// Passes every call on and counts, by the name it was made at, the calls of the run's files.
class FileReach : public host::SystemCalls {
  public:
    FileReach() { host::UseSystemCalls(this); }
    ~FileReach() override { host::UseSystemCalls(nullptr); }
    FileReach(const FileReach&) = delete;
    FileReach& operator=(const FileReach&) = delete;

    int Fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        ++counts[name].looked;
        return SystemCalls::Fstatat(dirFd, name, st, flags);
    }
    int Openat(int dirFd, const char* name, int flags, mode_t mode) override {
        const int fd = SystemCalls::Openat(dirFd, name, flags, mode);
        if ((flags & O_PATH) == 0 && std::string(name) != ".") {
            ++counts[name].opened;
            if (fd >= 0) names_[fd] = name;
        }
        return fd;
    }
    int Flock(int fd, int operation) override {
        if ((operation & LOCK_UN) == 0) {
            const auto it = names_.find(fd);
            ++counts[it == names_.end() ? "(a file not opened by name)" : it->second].locked;
        }
        return SystemCalls::Flock(fd, operation);
    }
    int Close(int fd) override {
        names_.erase(fd);
        return SystemCalls::Close(fd);
    }

    std::map<std::string, Reached> counts;

  private:
    std::map<int, std::string> names_;
};

TEST(FileReach, ARunAtOneAreaWithAllFourOutputsReachesEachFileAsTheTableSays) {
    output_test::OutputRun run(output_test::MessagesRa | output_test::ConfigBbs | output_test::FolderSys |
                               output_test::AreasBbs);
    run.WriteAreas({output_test::MakeArea({1, "ECHO.ONE"})});
    ASSERT_EQ(run.Run(), 0);  // the first run makes every output
    std::map<std::string, Reached> counts;
    {
        FileReach reach;
        ASSERT_EQ(run.Run(), 0);  // the second finds them all there
        for (const auto& [name, reached] : reach.counts) {
            // The directories on the way to the files are not counted.
            if (name.find('.') != std::string::npos) counts[name] = reached;
        }
    }
    const std::map<std::string, Reached> expected = {
        {"IMAIL.AR", {6, 2, 1}},    {"IMAIL.CF", {1, 0, 0}},   {".keelswap.lock", {4, 4, 1}},
        {"MESSAGES.RA", {4, 2, 0}}, {"CONFIG.BBS", {4, 2, 0}}, {"FOLDER.SYS", {4, 2, 0}},
        {"AREAS.BBS", {3, 1, 0}},
    };
    EXPECT_EQ(counts, expected);
}

// The tags' second look opens IMAIL.AR once more, only where two tags are equal but for case:
// the same tag twice is told apart from twins without it.
TEST(FileReach, IMailArIsReadAgainOnlyForTagsEqualButForCase) {
    const struct Case {
        const char* what;
        std::vector<std::string> tags;
        int opened;  // IMAIL.AR's opens
    } cases[] = {
        {"distinct tags", {"ECHO.ONE", "ECHO.TWO", "ECHO.THREE"}, 2},
        {"the same tag twice", {"ECHO.ONE", "ECHO.TWO", "ECHO.ONE"}, 2},
        {"the same tag three times", {"ECHO.ONE", "ECHO.ONE", "ECHO.ONE"}, 2},
        {"twins", {"ECHO.ONE", "ECHO.TWO", "echo.one"}, 3},
        {"twins and the same tag twice", {"Echo.One", "ECHO.ONE", "Echo.One"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        output_test::OutputRun run(output_test::AreasBbs);
        std::vector<convert::ImailArea> areas;
        for (size_t i = 0; i < c.tags.size(); ++i)
            areas.push_back(output_test::MakeArea({static_cast<int>(i + 1), c.tags[i]}));
        run.WriteAreas(areas);
        FileReach reach;
        ASSERT_EQ(run.Run(), 0);
        EXPECT_EQ(reach.counts["IMAIL.AR"].opened, c.opened);
    }
}

}  // namespace
