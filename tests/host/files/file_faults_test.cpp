// SPDX-License-Identifier: MIT
// Every call of a replacement and of a read failing in turn, with a failing errno, a short
// count or an interruption: the DOS error number, the note that names the file, the old file
// whole (or, once the rename has happened, the new one) and no temporary file left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/replacing_file.h"
#include "support/system_faults.h"
#include "support/test_support.h"

namespace {

using testing_support::Call;
using testing_support::CallFault;
using testing_support::FaultySystem;
using testing_support::ListDir;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

const std::string OldText = "the old file's bytes";
const std::string NewText = "the replacement, whole";

struct ReplaceCase {
    CallFault fault;
    int code;          // the DOS number; 0 where the call's failure is borne
    const char* note;  // the note begins "cannot NOTE PATH"; empty for none
    bool replaced;     // the target holds the new bytes afterwards
};

// The calls of one replacement of an existing file by host path, named from the current
// directory, in order: the walk (openat of the directory, fstatat of the target), faccessat
// of the target, fstat of its directory, the stale files' listing (openat), the temporary
// file (openat O_TMPFILE, flock, getrandom, linkat from its descriptor), the old file's open
// (openat: it is read along, pread from its start, to find whether the new bytes are the same) and its close
// at the first difference, write, fsync, fchown, fchmod, renameat, the close that lets the lock go, then
// openat, fsync and close of the directory.
const ReplaceCase ReplaceCases[] = {
    {{Call::Openat, 1, EMFILE}, host::DosTooManyOpenFiles, "create", false},
    {{Call::Fstatat, 1, EACCES}, host::DosAccessDenied, "create", false},
    {{Call::Fstatat, 1, EIO}, host::DosWriteFault, "create", false},
    {{Call::Faccessat, 1, EACCES}, host::DosAccessDenied, "replace", false},
    {{Call::Faccessat, 1, EROFS}, host::DosAccessDenied, "replace", false},
    {{Call::Fstat, 1, EIO}, host::DosWriteFault, "create", false},
    {{Call::Openat, 2, EMFILE}, 0, "", true},  // no stale files looked for
    {{Call::Openat, 3, EMFILE}, host::DosTooManyOpenFiles, "replace", false},
    {{Call::Openat, 3, ENOSPC}, host::DosWriteFault, "replace", false},
    {{Call::Openat, 3, EACCES}, host::DosAccessDenied, "replace", false},
    {{Call::Openat, 3, EINTR}, host::DosAccessDenied, "replace", false},
    {{Call::Openat, 3, EOPNOTSUPP}, 0, "", true},  // no unnamed files: made under the name
    {{Call::Flock, 1, ENOLCK}, host::DosAccessDenied, "replace", false},
    {{Call::Getrandom, 1, ENOSYS}, host::DosAccessDenied, "replace", false},
    {{Call::Getrandom, 1, EINTR}, 0, "", true},
    {{Call::Linkat, 1, EEXIST}, 0, "", true},  // the name is taken: another one
    {{Call::Linkat, 1, ENOSPC}, host::DosWriteFault, "replace", false},
    {{Call::Linkat, 1, ENOENT}, 0, "", true},  // not from its descriptor: through /proc
    {{Call::Openat, 4, EACCES}, 0, "", true},  // an old file that cannot be opened differs
    {{Call::Pread, 1, EIO}, 0, "", true},      // nor can one that cannot be read
    {{Call::Close, 1, EIO}, 0, "", true},      // the old file, read up to the first difference
    {{Call::Write, 1, ENOSPC}, host::DosWriteFault, "write", false},
    {{Call::Write, 1, EFBIG}, host::DosWriteFault, "write", false},
    {{Call::Write, 1, EIO}, host::DosWriteFault, "write", false},
    {{Call::Write, 1, EINTR}, 0, "", true},
    {{Call::Write, 1, 0}, 0, "", true},  // short: the rest follows
    {{Call::Fsync, 1, EIO}, host::DosWriteFault, "write", false},
    {{Call::Fsync, 1, ENOSPC}, host::DosWriteFault, "write", false},
    {{Call::Fsync, 1, EINTR}, host::DosWriteFault, "write", false},
    {{Call::Fchown, 1, EPERM}, 0, "", true},  // the owner stays the replacing user's
    {{Call::Fchmod, 1, EPERM}, host::DosAccessDenied, "replace", false},
    {{Call::Renameat, 1, EXDEV}, host::DosNotSameDevice, "replace", false},
    {{Call::Renameat, 1, EACCES}, host::DosAccessDenied, "replace", false},
    {{Call::Renameat, 1, EIO}, host::DosWriteFault, "replace", false},
    // The written descriptor is closed before the rename: its failure is the save's.
    {{Call::Close, 2, EIO}, host::DosWriteFault, "write", false},
    // After the rename the new file is in place; a directory that cannot be flushed is still
    // a failure, since a power cut could bring the old file back.
    {{Call::Openat, 5, EACCES}, host::DosAccessDenied, "flush the directory of", true},
    {{Call::Fsync, 2, EIO}, host::DosWriteFault, "flush the directory of", true},
    {{Call::Fsync, 2, EINVAL}, 0, "", true},  // a file system that cannot flush directories
    {{Call::Close, 3, EIO}, 0, "", true},     // the lock's descriptor, let go after the rename
};

// Makes dir the current directory while it lives, so that a file is named by its name alone
// and the calls of the walk are the same wherever the temporary directory is.
class InDirectory {
  public:
    explicit InDirectory(const std::string& dir) : before_(::getcwd(nullptr, 0)) {
        EXPECT_EQ(::chdir(dir.c_str()), 0);
    }
    ~InDirectory() {
        EXPECT_EQ(::chdir(before_), 0);
        std::free(before_);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    char* before_;
};

TEST(FileFaults, AReplacementThatFailsAtAnyCallLeavesTheOldFileAndNoTemporaryFile) {
    for (const ReplaceCase& c : ReplaceCases) {
        SCOPED_TRACE(testing::Message() << c.fault);
        TempDir dir;
        const std::string target = dir.File("OUT.BBS");
        WriteText(target, OldText);
        ::chmod(target.c_str(), 0640);
        base::DosResult got;
        {
            InDirectory here(dir.Path());
            FaultySystem faulty(c.fault);
            got = host::ReplaceWholeHostFile("OUT.BBS", NewText.data(), NewText.size());
            EXPECT_TRUE(faulty.Hit());
        }
        EXPECT_EQ(got.code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(got.note.rfind("cannot " + std::string(c.note) + " " + target + ": ", 0), 0u)
                << got.note;
        } else {
            EXPECT_EQ(got.note, "");
        }
        EXPECT_EQ(ReadText(target), c.replaced ? NewText : OldText);
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"OUT.BBS"});
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// A replacement written in many pieces: a write that fails after others went through
// leaves the old file as it was.
TEST(FileFaults, AWriteThatFailsAfterEarlierOnesLeavesTheOldFile) {
    TempDir dir;
    const std::string target = dir.File("AREAS.BBS");
    WriteText(target, OldText);
    const std::string line(1000, 'x');
    base::DosResult got;
    {
        FaultySystem faulty({Call::Write, 3, ENOSPC});
        host::ReplacingFile out;
        got = out.BeginHostPath(target);
        for (int i = 0; i < 300 && got.code == 0; ++i)
            got = out.Write(line.data(), line.size());
        if (got.code == 0) got = out.Commit();
        EXPECT_EQ(faulty.Count(Call::Write), 3);
    }
    EXPECT_EQ(got.code, host::DosWriteFault);
    EXPECT_EQ(got.note, "cannot write " + target + ": no space left on the device");
    EXPECT_EQ(ReadText(target), OldText);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"AREAS.BBS"});
}

enum class Reading { Exact, Rest, Records, RecordsAhead, ToReplace };

struct ReadCase {
    Reading how;
    CallFault fault;
    int code;
    const char* note;  // as above
};

// Opening an existing file named from the current directory: the walk (openat of the
// directory, the listing that finds the DOS name (openat), fstatat; no listing for a host
// path), faccessat for a file to be replaced, then openat of the file, fstat and two fcntl
// (O_NONBLOCK off); the walk's directory is closed (close 1). Then the reads and the close.
const ReadCase ReadCases[] = {
    {Reading::Exact, {Call::Fstatat, 1, ENOENT}, host::DosFileNotFound, "open"},
    {Reading::Exact, {Call::Fstatat, 1, EACCES}, host::DosAccessDenied, "open"},
    {Reading::Exact, {Call::Fstatat, 1, ENOTDIR}, host::DosPathNotFound, "open"},
    {Reading::Exact, {Call::Openat, 3, EMFILE}, host::DosTooManyOpenFiles, "open"},
    {Reading::Exact, {Call::Openat, 3, EACCES}, host::DosAccessDenied, "open"},
    {Reading::Exact, {Call::Openat, 3, EIO}, host::DosReadFault, "open"},
    {Reading::Exact, {Call::Fstat, 1, EIO}, host::DosReadFault, "open"},
    {Reading::Exact, {Call::Fcntl, 1, EINVAL}, host::DosAccessDenied, "open"},
    {Reading::Exact, {Call::Read, 1, EIO}, host::DosReadFault, "read"},
    {Reading::Exact, {Call::Read, 1, EINTR}, 0, ""},
    {Reading::Exact, {Call::Read, 1, 0}, 0, ""},
    {Reading::Exact, {Call::Close, 2, EIO}, host::DosWriteFault, "close"},
    {Reading::Rest, {Call::Read, 1, EIO}, host::DosReadFault, "read"},
    {Reading::Rest, {Call::Read, 1, EINTR}, 0, ""},
    {Reading::Rest, {Call::Read, 1, 0}, 0, ""},
    {Reading::Records, {Call::Read, 1, EIO}, host::DosReadFault, "read"},
    {Reading::Records, {Call::Read, 1, EINTR}, 0, ""},
    {Reading::Records, {Call::Read, 1, 0}, 0, ""},
    {Reading::RecordsAhead, {Call::Read, 1, EIO}, host::DosReadFault, "read"},
    {Reading::RecordsAhead, {Call::Read, 1, EINTR}, 0, ""},
    {Reading::RecordsAhead, {Call::Read, 1, 0}, 0, ""},
    {Reading::ToReplace, {Call::Faccessat, 1, EACCES}, host::DosAccessDenied, "replace"},
    {Reading::ToReplace, {Call::Faccessat, 1, ETXTBSY}, host::DosAccessDenied, "replace"},
    {Reading::ToReplace, {Call::Openat, 2, EACCES}, host::DosAccessDenied, "replace"},
};

// Reads the file as the case says; the bytes read go to text.
base::DosResult ReadAs(Reading how, const std::string& path, std::string& text) {
    host::DosFile file;
    base::DosResult opened =
        how == Reading::ToReplace ? file.OpenHostToReplace(path) : file.OpenExisting(path);
    if (opened.Failed()) return opened;
    std::vector<uint8_t> bytes;
    base::DosResult error;
    switch (how) {
        case Reading::Exact:
            bytes.resize(OldText.size());
            error = file.ReadExact(bytes.data(), bytes.size());
            break;
        case Reading::Rest:
        case Reading::ToReplace:
            error = file.ReadRest(bytes);
            break;
        case Reading::Records:
        case Reading::RecordsAhead: {
            host::RecordReader reader(file, 4,
                                      how == Reading::Records ? host::RecordReader::Ahead::No
                                                              : host::RecordReader::Ahead::OnSecondThread);
            uint8_t record[4];
            for (bool atEnd = false; !error.Failed();) {
                error = reader.Next(record, atEnd);
                if (atEnd) break;
                if (!error.Failed()) bytes.insert(bytes.end(), record, record + 4);
            }
            break;
        }
    }
    if (error.Failed()) return error;
    text.assign(bytes.begin(), bytes.end());
    return file.Close();
}

TEST(FileFaults, AReadThatFailsAtAnyCallGivesItsNumberAndNamesTheFile) {
    for (const ReadCase& c : ReadCases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.how) << " " << c.fault);
        TempDir dir;
        const std::string path = dir.File("IMAIL.AR");
        WriteText(path, OldText);
        std::string text;
        base::DosResult got;
        {
            InDirectory here(dir.Path());
            FaultySystem faulty(c.fault);
            got = ReadAs(c.how, "IMAIL.AR", text);
            EXPECT_TRUE(faulty.Hit());
        }
        EXPECT_EQ(got.code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(got.note.rfind("cannot " + std::string(c.note) + " " + path + ": ", 0), 0u) << got.note;
        } else {
            EXPECT_EQ(got.note, "");
            EXPECT_EQ(text, OldText);
        }
        EXPECT_EQ(ReadText(path), OldText);
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"IMAIL.AR"});
    }
}

}  // namespace
