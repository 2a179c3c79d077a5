// SPDX-License-Identifier: MIT
// keelswap-floor: the floor of a keelswap run, for the benchmarks (bench/README.md). One
// process that makes the system calls a real run over the same board must make, in the
// run's order, and nothing that the run avoids. What it writes is filler; only the byte
// counts and the calls matter.
//
//   keelswap-floor STEP...
//     program=PATH         the program file: its lock file, journal and manifests lie beside it
//     imail=PATH           IMAIL.AR (IMAIL.CF is looked for beside it)
//     load=PATH            an old output that the run loads before the pass
//     output=PATH:BYTES    an output replaced with BYTES new bytes, in the run's order
//     log=BYTES            the log's bytes, to standard output
//     warnings=BYTES       the warnings' bytes, to standard error
//     keep=N               the board keeps N generations of its replaced files
//
// What it does, once for each distinct directory where the run does it per file:
// 1. Opens each directory once (by its path: the kernel walks it), looks at it and lists it:
//    the listing the run needs for the DOS names and twin names, the stale temporary files
//    and the manifests of kept generations. Reads every manifest.
// 2. Takes the lock file beside the program and `.keelswap.lock` in each output directory:
//    looked at, opened, confirmed on the descriptor, locked exclusively.
// 3. Looks for the journal (there is none) and checks that its directory takes files.
// 4. Reads each loaded old output whole, and keeps it open for its new file's read of it.
// 5. IMAIL.AR: looked at, opened, confirmed, a shared lock, its identity at its name again,
//    IMAIL.CF looked for beside it (read and held when there), read whole, and its identity
//    and IMAIL.CF's checked once more after the read.
// 6. Each output: its write check, a new file made without a name (O_TMPFILE), locked, the
//    lock held on a second descriptor, named (linkat), the terminating signals held while it
//    is made and named; the old file's first block read again (the run compares as it
//    writes and stops at the first difference), through the load's descriptor where the
//    output was loaded and is still the file the load read; the new bytes written, flushed, given the
//    old owner and mode, its size and inode looked at, closed.
// 7. Where there is any output, the commit, terminating signals held: the names of the
//    roll-back (and kept) links drawn, the journal made as a new file, written, flushed and
//    renamed into place and its directory flushed; a roll-back link of each old file,
//    confirmed (and a kept link where generations are kept); every rename; each directory
//    flushed; the roll-back links removed; the journal confirmed and removed.
// 8. Where generations are kept: each kept and each new file read whole (their hashes), the
//    manifest written, flushed and its directory flushed, and the generations beyond the
//    count removed with their kept links.
// 9. The log's and then the warnings' bytes, in 64 KiB blocks.
//
// It stands beside the program, not inside it: it calls the system directly. Not installed.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t Block = 1 << 16;
char buffer[Block];

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "keelswap-floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

[[noreturn]] void Usage(const std::string& what) {
    std::fprintf(stderr,
                 "keelswap-floor: %s\n"
                 "Usage: keelswap-floor program=PATH imail=PATH [load=PATH]... [output=PATH:BYTES]...\n"
                 "                      [log=BYTES] [warnings=BYTES] [keep=N]\n",
                 what.c_str());
    std::exit(64);
}

size_t Count(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) Usage("not a number: '" + text + "'");
    return static_cast<size_t>(n);
}

// A directory of the board, opened once.
struct Directory {
    std::string path;
    int fd = -1;  // O_PATH
};

std::vector<Directory> directories;

// The directory of path, opened the first time it is named; the name in it goes to name.
int DirectoryOf(const std::string& path, std::string& name) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const Directory& d : directories) {
        if (d.path == dir) return d.fd;
    }
    const int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("open " + dir);
    struct stat st;
    if (::fstat(fd, &st) != 0) Fail("stat " + dir);
    directories.push_back({dir, fd});
    return fd;
}

void LookAt(int dir, const std::string& name, struct stat& st) {
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) Fail("stat " + name);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The same file, not written to since: its size and modification and change times too.
bool SameState(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Opens a regular file that was looked at first, and confirms it on the descriptor.
int OpenLookedAt(int dir, const std::string& name, int flags, const struct stat& looked) {
    const int fd = ::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Fail("open " + name);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !SameFile(st, looked)) Fail("confirm " + name);
    return fd;
}

// Reads until the end, or one block when once.
std::string ReadFrom(int fd, const std::string& what, bool once = false, bool keep = false) {
    std::string kept;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, Block);
        if (got < 0) Fail("read " + what);
        if (got == 0) break;
        if (keep) kept.append(buffer, static_cast<size_t>(got));
        if (once) break;
    }
    return kept;
}

// Reads the file whole and hands back its descriptor, open, and its status.
int ReadWholeAndKeep(int dir, const std::string& name, struct stat& st) {
    LookAt(dir, name, st);
    const int fd = OpenLookedAt(dir, name, O_RDONLY, st);
    ReadFrom(fd, name);
    return fd;
}

void ReadWhole(int dir, const std::string& name) {
    struct stat st;
    ::close(ReadWholeAndKeep(dir, name, st));
}

void WriteCount(int fd, size_t bytes, const std::string& what) {
    std::memset(buffer, 'x', sizeof buffer);
    while (bytes > 0) {
        const size_t piece = bytes < Block ? bytes : Block;
        const ssize_t put = ::write(fd, buffer, piece);
        if (put <= 0) Fail("write " + what);
        bytes -= static_cast<size_t>(put);
    }
}

void WriteText(int fd, const std::string& text, const std::string& what) {
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) Fail("write " + what);
}

// Lists a directory to its end: the names in it that begin with prefix and end with suffix.
std::vector<std::string> Listed(int dir, const std::string& path, const std::string& prefix = "",
                                const std::string& suffix = "") {
    std::vector<std::string> names;
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("list " + path);
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, Block);
        if (got < 0) Fail("list " + path);
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            const std::string name = e->d_name;
            if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
                name.ends_with(suffix))
                names.push_back(name);
            at += e->d_reclen;
        }
    }
    ::close(fd);
    return names;
}

void FlushDirectory(int dir, const std::string& path) {
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("open " + path);
    if (::fsync(fd) != 0 && errno != EINVAL) Fail("fsync " + path);
    ::close(fd);
}

// A sibling name TARGET.keelswap-RANDOM.KIND, of sixteen random letters and digits.
std::string SiblingName(const std::string& target, const char* kind) {
    unsigned char random[16];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) Fail("getrandom");
    static constexpr char Alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = target + ".keelswap-";
    for (unsigned char byte : random)
        name += Alphabet[byte % (sizeof Alphabet - 1)];
    return name + "." + kind;
}

// A lock file of the board: looked at, made where missing, opened, confirmed, locked.
int Lock(int dir, const std::string& name) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) Fail("stat " + name);
        const int made =
            ::openat(dir, name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made < 0) Fail("create " + name);
        if (::flock(made, LOCK_EX | LOCK_NB) != 0) Fail("lock " + name);
        return made;
    }
    const int fd = OpenLookedAt(dir, name, O_RDONLY, st);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) Fail("lock " + name);
    return fd;
}

struct Output {
    std::string path, name, temp, rollBack, kept;
    int dir = -1;
    size_t bytes = 0;
    bool hadOld = false;
    struct stat old {};
    int loaded = -1;  // the load's descriptor of the old file, and what it saw
    struct stat loadedSt {};
    int written = -1, lock = -1;
    struct stat made {};
};

// A new file beside the output, made as the run makes it, with the old file's first block
// read again, the new bytes written, flushed, given the old owner and mode and closed.
void MakeNewFile(Output& out, const sigset_t& terminating) {
    if (::faccessat(out.dir, out.hadOld ? out.name.c_str() : ".", W_OK, 0) != 0) Fail("access " + out.path);
    // Named with the signals held, so that a run's clean-up knows every name it made.
    sigset_t before;
    if (::sigprocmask(SIG_BLOCK, &terminating, &before) != 0) Fail("sigprocmask");
    out.written = ::openat(out.dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (out.written < 0) Fail("create beside " + out.path);
    if (::flock(out.written, LOCK_EX) != 0) Fail("lock new " + out.path);
    out.lock = ::fcntl(out.written, F_DUPFD_CLOEXEC, 0);
    if (out.lock < 0) Fail("dup");
    out.temp = SiblingName(out.name, "tmp");
    const std::string self = "/proc/self/fd/" + std::to_string(out.written);
    if (::linkat(AT_FDCWD, self.c_str(), out.dir, out.temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
        Fail("link " + out.temp);
    if (::sigprocmask(SIG_SETMASK, &before, nullptr) != 0) Fail("sigprocmask");
    if (out.hadOld && out.loaded >= 0 && SameState(out.loadedSt, out.old)) {
        if (::pread(out.loaded, buffer, Block, 0) < 0) Fail("read " + out.path);
    } else if (out.hadOld) {
        const int fd = OpenLookedAt(out.dir, out.name, O_RDONLY, out.old);
        ReadFrom(fd, out.path, true);
        ::close(fd);
    }
    if (out.loaded >= 0) ::close(out.loaded);
    WriteCount(out.written, out.bytes, out.temp);
    if (::fsync(out.written) != 0) Fail("fsync " + out.temp);
    if (out.hadOld && ::fchown(out.written, out.old.st_uid, out.old.st_gid) != 0) Fail("fchown " + out.temp);
    if (::fchmod(out.written, out.hadOld ? out.old.st_mode & 07777 : 0644) != 0) Fail("fchmod " + out.temp);
    if (::fstat(out.written, &out.made) != 0) Fail("stat " + out.temp);
    if (::close(out.written) != 0) Fail("close " + out.temp);
}

// A hard link of the old file under name, confirmed to be the file that was read.
void LinkOld(const Output& out, const std::string& name) {
    if (::linkat(out.dir, out.name.c_str(), out.dir, name.c_str(), 0) != 0) Fail("link " + name);
    struct stat st;
    LookAt(out.dir, name, st);
    if (!SameFile(st, out.old)) Fail("confirm " + name);
}

// The journal of the commit: made as a new file beside the program, written, flushed,
// renamed into place and its directory flushed, as the run's is.
void WriteJournal(int dir, const std::string& name, const std::vector<Output>& outputs) {
    std::string text = "keelswap commit journal 1\n";
    for (const Output& out : outputs) {
        text += "entry\t" + out.path + "\t" + out.name + "\t" + out.temp + "\t" + out.rollBack + "\t" +
                out.kept + "\t" + std::to_string(out.old.st_dev) + "\t" + std::to_string(out.old.st_ino) +
                "\t" + std::to_string(out.made.st_dev) + "\t" + std::to_string(out.made.st_ino) + "\n";
    }
    const int fd = ::openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) Fail("create the journal");
    if (::flock(fd, LOCK_EX) != 0) Fail("lock the journal");
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) Fail("dup");
    const std::string temp = SiblingName(name, "tmp");
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dir, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) Fail("link " + temp);
    WriteText(fd, text, name);
    if (::fsync(fd) != 0) Fail("fsync " + name);
    if (::close(fd) != 0) Fail("close " + name);
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) Fail("rename " + temp);
    ::close(lock);
    FlushDirectory(dir, name);
}

// A manifest read at the start: its sequence and the kept links it names.
struct Manifest {
    std::string name;
    long sequence = 0;
    size_t keep = 0;                                         // the count it records
    std::vector<std::pair<std::string, std::string>> links;  // output path, kept link's name
};

Manifest ReadManifest(int dir, const std::string& name) {
    struct stat st;
    LookAt(dir, name, st);
    const int fd = OpenLookedAt(dir, name, O_RDONLY, st);
    const std::string text = ReadFrom(fd, name, false, true);
    ::close(fd);
    Manifest m{name, 0, 0, {}};
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> fields;
        for (size_t f = at; f <= end;) {
            size_t tab = text.find('\t', f);
            if (tab == std::string::npos || tab > end) tab = end;
            fields.push_back(text.substr(f, tab - f));
            f = tab + 1;
        }
        if (fields.size() >= 2 && fields[0] == "sequence") m.sequence = std::atol(fields[1].c_str());
        if (fields.size() >= 2 && fields[0] == "keep")
            m.keep = static_cast<size_t>(std::atol(fields[1].c_str()));
        if (fields.size() >= 4 && fields[0] == "output") m.links.emplace_back(fields[2], fields[3]);
        at = end + 1;
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    std::string program, imail;
    std::vector<std::string> loads;
    std::vector<Output> outputs;
    size_t logBytes = 0, warningBytes = 0, keep = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const size_t eq = step.find('=');
        if (eq == std::string::npos || eq + 1 == step.size()) Usage("unknown step '" + step + "'");
        const std::string kind = step.substr(0, eq), value = step.substr(eq + 1);
        if (kind == "program") {
            program = value;
        } else if (kind == "imail") {
            imail = value;
        } else if (kind == "load") {
            loads.push_back(value);
        } else if (kind == "output" && value.rfind(':') != std::string::npos) {
            const size_t colon = value.rfind(':');
            Output out;
            out.path = value.substr(0, colon);
            out.bytes = Count(value.substr(colon + 1));
            outputs.push_back(out);
        } else if (kind == "log") {
            logBytes = Count(value);
        } else if (kind == "warnings") {
            warningBytes = Count(value);
        } else if (kind == "keep") {
            keep = Count(value);
            if (keep == 0) Usage("keep= takes a count of at least 1");
        } else {
            Usage("unknown step '" + step + "'");
        }
    }
    if (program.empty() || imail.empty()) Usage("program= and imail= are needed");

    // 1. The directories, each opened, looked at and listed once; the manifests read.
    sigset_t terminating;
    sigemptyset(&terminating);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
        sigaddset(&terminating, sig);
    std::string programName, imailName;
    const int programDir = DirectoryOf(program, programName);
    const int imailDir = DirectoryOf(imail, imailName);
    for (Output& out : outputs)
        out.dir = DirectoryOf(out.path, out.name);
    std::vector<Manifest> manifests;
    for (const Directory& d : directories) {
        if (d.fd != programDir) Listed(d.fd, d.path);
    }
    for (const std::string& name : Listed(programDir, program, programName + ".keelswap-", ".gen"))
        manifests.push_back(ReadManifest(programDir, name));
    std::sort(manifests.begin(), manifests.end(),
              [](const Manifest& a, const Manifest& b) { return a.sequence < b.sequence; });
    const bool keeping = keep > 0 || !manifests.empty();

    // 2. The board's locks.
    std::vector<int> locks{Lock(programDir, programName + ".lock")};
    for (const Directory& d : directories) {
        bool holdsOutput = false;
        for (const Output& out : outputs)
            holdsOutput = holdsOutput || out.dir == d.fd;
        if (holdsOutput) locks.push_back(Lock(d.fd, ".keelswap.lock"));
    }

    // 3. No journal of an interrupted run, and one could be kept.
    const std::string journal = programName + ".journal";
    struct stat st;
    if (::fstatat(programDir, journal.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        Fail("a journal is there: " + journal);
    if (::faccessat(programDir, ".", W_OK | X_OK, 0) != 0) Fail("access beside " + program);

    // 4. The old outputs the run loads.
    for (const std::string& path : loads) {
        std::string name;
        const int dir = DirectoryOf(path, name);
        const auto out =
            std::find_if(outputs.begin(), outputs.end(), [&](const Output& o) { return o.path == path; });
        if (out == outputs.end()) {
            ReadWhole(dir, name);
        } else {
            out->loaded = ReadWholeAndKeep(dir, name, out->loadedSt);
        }
    }

    // 5. IMAIL.AR under its shared lock, with IMAIL.CF.
    struct stat arLooked;
    LookAt(imailDir, imailName, arLooked);
    const int ar = OpenLookedAt(imailDir, imailName, O_RDONLY, arLooked);
    if (::flock(ar, LOCK_SH | LOCK_NB) != 0) Fail("lock " + imail);
    LookAt(imailDir, imailName, st);
    if (!SameFile(st, arLooked)) Fail("confirm " + imail);
    struct stat cfLooked;
    int cf = -1;
    if (::fstatat(imailDir, "IMAIL.CF", &cfLooked, AT_SYMLINK_NOFOLLOW) == 0) {
        cf = OpenLookedAt(imailDir, "IMAIL.CF", O_RDONLY, cfLooked);
        if (::read(cf, buffer, 4) < 0) Fail("read IMAIL.CF");
    }
    ReadFrom(ar, imail);
    if (::fstat(ar, &st) != 0 || !SameFile(st, arLooked)) Fail("confirm " + imail);
    LookAt(imailDir, imailName, st);
    if (!SameFile(st, arLooked)) Fail("confirm " + imail);
    if (cf >= 0) {
        LookAt(imailDir, "IMAIL.CF", st);
        if (!SameFile(st, cfLooked)) Fail("confirm IMAIL.CF");
        ::close(cf);
    }
    ::close(ar);

    // 6. Every new file, complete. A file-size limit is a failed write.
    ::signal(SIGXFSZ, SIG_IGN);
    for (Output& out : outputs) {
        out.hadOld = ::fstatat(out.dir, out.name.c_str(), &out.old, AT_SYMLINK_NOFOLLOW) == 0;
        MakeNewFile(out, terminating);
    }

    // 7. The commit, of a set that has outputs.
    if (outputs.empty()) {
        WriteCount(1, logBytes, "standard output");
        WriteCount(2, warningBytes, "standard error");
        return 0;
    }
    sigset_t before;
    if (::sigprocmask(SIG_BLOCK, &terminating, &before) != 0) Fail("sigprocmask");
    for (Output& out : outputs) {
        if (!out.hadOld) continue;
        out.rollBack = SiblingName(out.name, "old");
        if (keeping) out.kept = SiblingName(out.name, "bak");
    }
    WriteJournal(programDir, journal, outputs);
    for (const Output& out : outputs) {
        if (!out.hadOld) continue;
        LinkOld(out, out.rollBack);
        if (keeping) LinkOld(out, out.kept);
    }
    for (const Output& out : outputs) {
        if (::renameat(out.dir, out.temp.c_str(), out.dir, out.name.c_str()) != 0) Fail("rename " + out.temp);
        ::close(out.lock);
    }
    for (const Directory& d : directories) {
        bool holdsOutput = false;
        for (const Output& out : outputs)
            holdsOutput = holdsOutput || out.dir == d.fd;
        if (holdsOutput) FlushDirectory(d.fd, d.path);
    }
    for (const Output& out : outputs) {
        if (out.hadOld && ::unlinkat(out.dir, out.rollBack.c_str(), 0) != 0) Fail("remove " + out.rollBack);
    }
    LookAt(programDir, journal, st);
    if (::unlinkat(programDir, journal.c_str(), 0) != 0) Fail("remove " + journal);
    if (::sigprocmask(SIG_SETMASK, &before, nullptr) != 0) Fail("sigprocmask");

    // 8. The kept generation.
    if (keeping) {
        const size_t count = std::max<size_t>(keep > 0 ? keep : manifests.back().keep, 1);
        for (const Output& out : outputs) {
            if (!out.hadOld) continue;
            ReadWhole(out.dir, out.kept);
            ReadWhole(out.dir, out.name);
        }
        const std::string name = SiblingName(programName, "gen");
        const int fd =
            ::openat(programDir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) Fail("create " + name);
        std::string text = "keelswap-generation 1\nsequence\t" +
                           std::to_string(manifests.empty() ? 1 : manifests.back().sequence + 1) +
                           "\nkeep\t" + std::to_string(count) + "\n";
        for (const Output& out : outputs)
            text += "output\t" + out.name + "\t" + out.path + "\t" + out.kept + "\t" + std::string(160, '0') +
                    "\n";
        WriteText(fd, text, name);
        if (::fsync(fd) != 0) Fail("fsync " + name);
        if (::close(fd) != 0) Fail("close " + name);
        FlushDirectory(programDir, program);
        for (size_t i = 0; i + count <= manifests.size(); ++i) {
            for (const auto& [path, link] : manifests[i].links) {
                std::string target;
                const int dir = DirectoryOf(path, target);
                if (::fstatat(dir, link.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    ::unlinkat(dir, link.c_str(), 0);
            }
            if (::unlinkat(programDir, manifests[i].name.c_str(), 0) != 0)
                Fail("remove " + manifests[i].name);
        }
    }
    WriteCount(1, logBytes, "standard output");
    WriteCount(2, warningBytes, "standard error");
    for (int fd : locks)
        ::close(fd);
    return 0;
}
