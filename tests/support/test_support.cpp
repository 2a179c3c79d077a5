// SPDX-License-Identifier: MIT
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "host/console/text_console.h"

namespace testing_support {

// Gives the tests their scratch directories, file helpers, child processes and console. Programs
// run through fork and BecomeProgram, which sends their output to files in a TempDir; Collect then
// turns the wait status and those files into a RunResult. RunAtStopPoint splits the same path in
// two, so that a test can act between the stop and the end, and HeldFlock uses a child of its own
// to hold a lock. The console routines all work on one static TextConsole, so binding a backend
// changes what every later user of it sees.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/keelswap-test-XXXXXX";
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // buffer, and pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only test files and directories must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
        // The iterator yields a directory before it goes into it, so the owner's rights are back
        // by the time its entries are read.
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // In blocks: the tests read program files of megabytes, which a byte at a time through an
    // iterator takes seconds in the sanitizer builds.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    for (size_t got = 0;;) {
        constexpr size_t Block = 65536;
        // Room for a whole block is added before each read and the surplus cut at the end. A file
        // of 70000 bytes reads 65536, then 4464 into a buffer of 131072, and is cut to 70000.
        bytes.resize(got + Block);
        in.read(reinterpret_cast<char*>(bytes.data() + got), Block);
        got += static_cast<size_t>(in.gcount());
        // A file of exactly 65536 bytes leaves the stream good after the first block; the next
        // read gets 0 and ends the loop. A file that cannot be opened gives an empty vector, just
        // as an empty file does.
        if (!in) {
            bytes.resize(got);
            return bytes;
        }
    }
}

std::string ReadText(const std::string& path) {
    const auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\nb" and "a\nb\n" both give two lines: a line end at the very end opens no further empty
    // line. An empty text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, {text.begin(), text.end()});
}

bool PathExists(const std::string& path) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as
    // existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name != BoardLockName && !name.ends_with(".lock")) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Reads until the end or an error. A descriptor of -1 from a failed open makes the first read
// fail, so the text is then empty.
std::string Drain(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    return text;
}

constexpr uid_t Nobody = 65534;

// In the child: standard input from /dev/null, output and error into the files, the user,
// the environment, then the program.
[[noreturn]] void BecomeProgram(const std::vector<std::string>& argv, const std::string& cwd,
                                const std::vector<std::string>& env, bool asNobody,
                                const std::string& outPath, const std::string& errPath) {
    // The files are opened before the user changes: mkdtemp makes the capture directory for its
    // owner alone, so nobody could not open them there afterwards.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The groups and the gid go first, because setuid gives up the right to change them. Any
    // failure exits 125 rather than running the program with the wrong rights.
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
        ::_exit(125);
    // putenv keeps the pointer and copies nothing, so the strings must last until execv; they do,
    // as this function does not return. An entry replaces an inherited one of the same name.
    for (const std::string& e : env)
        ::putenv(const_cast<char*>(e.c_str()));
    ExecIn(argv, cwd);
}

RunResult Collect(int status, const std::string& outPath, const std::string& errPath) {
    RunResult result;
    result.status = status;
    // A program killed by SIGKILL (9) gives 137, as a shell reports it.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const int out = ::open(outPath.c_str(), O_RDONLY);
    const int err = ::open(errPath.c_str(), O_RDONLY);
    result.out = Drain(out);
    result.err = Drain(err);
    ::close(out);
    ::close(err);
    return result;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env, bool asNobody) {
    // Output goes to files, so that a large log cannot fill a pipe and stall the child.
    TempDir capture;
    const std::string outPath = capture.File("out"), errPath = capture.File("err");
    const pid_t pid = ::fork();
    if (pid == 0) BecomeProgram(argv, cwd, env, asNobody, outPath, errPath);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The files are read here, while capture still exists; its destructor removes them on return.
    return Collect(status, outPath, errPath);
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::string& cwd,
              const std::vector<std::string>& env) {
    return RunProgram(argv, cwd, env, false);
}

void ExecIn(const std::vector<std::string>& argv, const std::string& cwd) {
    // The directory changes before execv, so a relative program path is looked up from cwd. execv
    // does not search PATH.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd) {
    // The child keeps the test's own standard streams, and the caller has to wait for the pid it
    // gets.
    const pid_t pid = ::fork();
    if (pid == 0) ExecIn(argv, cwd);
    return pid;
}

std::set<int> ExpandNumberList(const std::string& list) {
    std::set<int> numbers;
    const std::regex item(R"((\d+)(?:-(\d+))?)");
    // Whatever stands between the numbers is skipped. A single number is a range from itself to
    // itself, and a falling range such as "5-3" adds nothing.
    for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
        const int from = std::stoi((*it)[1]);
        const int to = (*it)[2].matched ? std::stoi((*it)[2]) : from;
        for (int n = from; n <= to; ++n)
            numbers.insert(n);
    }
    return numbers;
}

RunAtStopPoint::RunAtStopPoint(const std::vector<std::string>& argv, const std::string& cwd,
                               const std::string& step, const std::vector<std::string>& env, Start start) {
    std::vector<std::string> all = env;
    // Added last, so that it wins over an entry of the same name in env.
    all.push_back("KEELSWAP_STOP_AT=" + step);
    pid_ = ::fork();
    if (pid_ == 0) {
        const rlimit noCore{0, 0};  // SIGQUIT dumps no core
        ::setrlimit(RLIMIT_CORE, &noCore);
        // An ignored signal stays ignored through execv, whereas a handler would be reset.
        if (start == Start::IgnoringHangUp) ::signal(SIGHUP, SIG_IGN);  // as nohup starts it
        BecomeProgram(argv, cwd, all, start == Start::AsNonOwner && NonOwnerIsAnotherUser(),
                      capture_.File("out"), capture_.File("err"));
    }
}

RunAtStopPoint::~RunAtStopPoint() {
    // Once ended_ is set the child has been reaped and its pid may belong to another process, so
    // it must not be signalled. SIGKILL also ends a process that is stopped.
    if (!ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool RunAtStopPoint::Stopped() {
    int status = 0;
    // Without WUNTRACED waitpid would report only the end, and a run standing at its step would
    // block the test for good.
    if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    if (WIFSTOPPED(status)) return true;
    // This wait has reaped the child, so the result is gathered now for Continue and the
    // destructor leaves the pid alone.
    ended_ = true;
    result_ = Collect(status, capture_.File("out"), capture_.File("err"));
    return false;
}

const RunResult& RunAtStopPoint::Continue() {
    if (ended_) return result_;
    ::kill(pid_, SIGCONT);
    int status = 0;
    // A run may stop again after the first SIGCONT; each further stop is continued too, until the
    // status is that of an end.
    while (::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status))
        ::kill(pid_, SIGCONT);
    ended_ = true;
    result_ = Collect(status, capture_.File("out"), capture_.File("err"));
    return result_;
}

bool StopPointsBuilt() {
#ifdef KEELSWAP_STOP_POINTS
    return true;
#else
    return false;
#endif
}

bool NonOwnerIsAnotherUser() {
    // Only root can change to another user, so without it the "non-owner" runs are made as the
    // test's own user.
    return ::geteuid() == 0;
}

RunResult RunAsNonOwner(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::vector<std::string>& env) {
    return RunProgram(argv, cwd, env, NonOwnerIsAnotherUser());
}

void HandLocksToNonOwner(const std::string& dir) {
    if (!NonOwnerIsAnotherUser()) return;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The length test leaves out a file named just ".lock", which has no program name before
        // it.
        if (name == BoardLockName || (name.size() > 5 && name.ends_with(".lock")))
            if (::chown(entry.path().c_str(), 65534, 65534) != 0)
                throw std::runtime_error("cannot give " + name + " to nobody");
    }
}

void WriteAreas(const std::string& path, const std::vector<TestArea>& areas) {
    // The tag has bytes 0 to 20 and the description 21 to 81, with board and group right after.
    // The texts are copied without a length check, so they must fit: a tag of 22 bytes would reach
    // into the description.
    constexpr size_t AreaSize = 674, DescriptionAt = 21, BoardAt = 82, GroupAt = 83;
    std::vector<uint8_t> bytes;
    for (const TestArea& a : areas) {
        std::vector<uint8_t> r(AreaSize, 0);
        std::memcpy(r.data(), a.tag.data(), a.tag.size());
        std::memcpy(r.data() + DescriptionAt, a.description.data(), a.description.size());
        r[BoardAt] = a.board;
        r[GroupAt] = a.group;
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    WriteBytes(path, bytes);
}

HeldFlock::HeldFlock(const std::string& path, const std::string& processName, bool asNonOwner) {
    // Two pipes tie the processes together: over ready the child reports that it has the lock, and
    // the closing of release tells it to let go. If either pipe cannot be made, Held() stays
    // false.
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // The user changes before the file is opened, so a non-owner child needs read permission
        // on it. flock itself is content with a descriptor opened for reading.
        if (asNonOwner && NonOwnerIsAnotherUser() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(125);
        if (!processName.empty()) ::prctl(PR_SET_NAME, processName.c_str(), 0, 0, 0);
        const int fd = ::open(path.c_str(), O_RDONLY);
        // LOCK_EX waits while another process holds the lock, and the constructor waits with it.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        const char one = '1';
        if (::write(ready[1], &one, 1) != 1) ::_exit(1);
        // No byte is ever sent: the read returns when the last write end of release closes. That
        // is why the child closed its own copy above, which would have kept the pipe open.
        char ignored;
        (void)!::read(release[0], &ignored, 1);  // until the test lets go
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char got = 0;
    // The parent has closed its write end of ready, so a child that exits without the lock makes
    // this read return 0 instead of blocking, and held_ becomes false.
    held_ = pid_ > 0 && ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
}

HeldFlock::~HeldFlock() {
    // The pipe is closed before the wait; the other way round, the child would wait for the close
    // and the parent for the child. After the wait the lock is free.
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::string ConfiguredCopy(const std::string& dir, const std::vector<std::string>& options, Paths paths) {
    const std::string copy = dir + "/keelswap";
    std::filesystem::copy_file(KEELSWAP_EXE, copy, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> argv = {KEELSWAP_CONFIG_EXE, copy};
    const bool full = paths == Paths::Full;
    // These defaults go in ahead of the caller's options, so a path that the caller names comes
    // after its default on the command line.
    const std::pair<const char*, const char*> places[] = {{"--imail-ar", "IMAIL.AR"},
                                                          {"--messages-ra-path", "MESSAGES.RA"},
                                                          {"--config-bbs-path", "CONFIG.BBS"},
                                                          {"--areas-bbs-path", "AREAS.BBS"},
                                                          {"--folder-sys-path", "FOLDER.SYS"}};
    for (const auto& [option, name] : places)
        if (full) argv.push_back(std::string(option) + "=" + dir + "/" + name);
    // With dir "/tmp/x", "AREAS.BBS" becomes "/tmp/x/AREAS.BBS". An empty path and one that begins
    // with a slash or backslash stay as they are.
    const auto inFull = [&dir, full](const std::string& path) {
        return !full || path.empty() || path[0] == '/' || path[0] == '\\' ? path : dir + "/" + path;
    };
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string& o = options[i];
        // A path option comes in two forms, "--areas-bbs-path" with its value in the next element
        // or "--areas-bbs-path=value" in one. "--imail-ar" is named on its own since it lacks the
        // "-path" ending.
        const bool pathOption = o == "--imail-ar" || (o.starts_with("--") && o.ends_with("-path"));
        const size_t eq = o.find('=');
        const std::string name = o.substr(0, eq);
        const bool pathAssigned =
            eq != std::string::npos && (name == "--imail-ar" || name.ends_with("-path"));
        if (pathOption && i + 1 < options.size()) {
            argv.push_back(o);
            // The index moves past the value here, so that the loop does not take it for an
            // option. A path option that comes last, with no value, is passed on as it is.
            argv.push_back(inFull(options[++i]));
        } else if (pathAssigned) {
            argv.push_back(name + "=" + inFull(o.substr(eq + 1)));
        } else {
            argv.push_back(o);
        }
    }
    const RunResult r = Run(argv);
    if (r.exitCode != 0) throw std::runtime_error("keelswap-config failed: " + r.err);
    return copy;
}

void MakeSampleAreas(const std::string& path, int n, int seed, bool shared) {
    std::vector<std::string> argv = {SAMPLE_AREAS_EXE, path, std::to_string(n), std::to_string(seed)};
    // The switch goes right after the program name, ahead of the path and the two numbers.
    if (shared) argv.insert(argv.begin() + 1, "--shared");
    const RunResult r = Run(argv);
    if (r.exitCode != 0) throw std::runtime_error("make-sample-areas failed: " + r.err);
}

host::TextConsole& TestConsole() {
    static host::TextConsole console(nullptr);
    return console;
}

void BindTestConsole(std::unique_ptr<host::Backend> backend) {
    // Assigns into the one static console instead of making another, so references from
    // TestConsole() and the pointer in a Toolkit still name the right object.
    TestConsole() = host::TextConsole(std::move(backend));
}

ui::Toolkit ToolkitOnTestConsole() {
    return ui::Toolkit{&TestConsole()};
}

testing_support::HeadlessBackend& UseHeadlessConsole(int rows, bool mouse) {
    auto backend = std::make_unique<testing_support::HeadlessBackend>(rows, mouse);
    // Taken before the move empties the pointer. The backend itself stays where it is on the heap,
    // so the reference holds for as long as the console keeps that backend.
    testing_support::HeadlessBackend& ref = *backend;
    BindTestConsole(std::move(backend));
    return ref;
}

std::string ScreenRow(int row) {
    const host::ScreenCells& cells = TestConsole().Cells();
    std::string text;
    for (int col = 0; col < host::ScreenCells::Columns; ++col) {
        // Rows count from 1 here and from 0 in the cells, so row 25 reads cell row 24.
        const uint8_t c = cells.At(col, row - 1).ch;
        text += static_cast<char>(c == 0 ? ' ' : c);
    }
    return text;
}

}  // namespace testing_support
