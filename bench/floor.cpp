// keelswap-floor: the floor of a keelswap run, for the benchmarks. In one process it makes the
// system calls that a run over the same board cannot do without, and nothing else: it reads
// whole files, writes the log's byte count to standard output, and replaces files with a given
// byte count the way the run replaces its outputs (a new file made exclusively beside the
// target, written, flushed to disk, given the old file's owner and mode, renamed over the
// target, and the directory flushed). Reads and writes go in 64 KiB blocks; what it writes
// is filler, only the counts matter.
//
//   keelswap-floor STEP...
//     read=PATH          read the whole file
//     log=BYTES          write BYTES bytes to standard output
//     replace=PATH:BYTES replace the file with BYTES bytes
//
// The steps run in the order given. It stands beside the program, not inside it: it calls
// the system directly. Not installed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
                 "Usage: keelswap-floor STEP... (read=PATH, log=BYTES, replace=PATH:BYTES)\n",
                 what.c_str());
    std::exit(64);
}

size_t Count(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) Usage("not a byte count: '" + text + "'");
    return static_cast<size_t>(n);
}

void ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("open " + path);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, Block);
        if (got < 0) Fail("read " + path);
        if (got == 0) break;
    }
    ::close(fd);
}

void WriteCount(int fd, size_t bytes, const std::string& what) {
    while (bytes > 0) {
        const size_t piece = bytes < Block ? bytes : Block;
        const ssize_t put = ::write(fd, buffer, piece);
        if (put <= 0) Fail("write " + what);
        bytes -= static_cast<size_t>(put);
    }
}

void FlushDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("open " + dir);
    if (::fsync(fd) != 0 && errno != EINVAL) Fail("fsync " + dir);
    ::close(fd);
}

void Replace(const std::string& path, size_t bytes) {
    struct stat old;
    const bool hasOld = ::stat(path.c_str(), &old) == 0;
    const std::string temp = path + ".floor.tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Fail("create " + temp);
    WriteCount(fd, bytes, temp);
    if (::fsync(fd) != 0) Fail("fsync " + temp);
    if (hasOld && ::fchown(fd, old.st_uid, old.st_gid) != 0) Fail("fchown " + temp);
    if (::fchmod(fd, hasOld ? old.st_mode & 07777 : 0644) != 0) Fail("fchmod " + temp);
    if (::close(fd) != 0) Fail("close " + temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) Fail("rename " + temp);
    const size_t slash = path.rfind('/');
    FlushDirectory(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Usage("no step given");
    std::memset(buffer, 'x', sizeof buffer);
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const size_t eq = step.find('=');
        const std::string kind = step.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : step.substr(eq + 1);
        if (kind == "read" && !value.empty()) {
            ReadWhole(value);
        } else if (kind == "log") {
            WriteCount(1, Count(value), "standard output");
        } else if (kind == "replace" && value.rfind(':') != std::string::npos) {
            const size_t colon = value.rfind(':');
            Replace(value.substr(0, colon), Count(value.substr(colon + 1)));
        } else {
            Usage("unknown step '" + step + "'");
        }
    }
    return 0;
}
