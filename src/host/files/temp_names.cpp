// SPDX-License-Identifier: MIT
#include "host/files/temp_names.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "host/files/dos_path.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr std::string_view Infix = ".keelswap-", Suffix = ".tmp";

// Reads the digits at the front of text into n; false when there are none.
bool TakeNumber(std::string_view& text, long& n) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

// The process id in a name "BASE.keelswap-PID-N.tmp"; 0 when the name is not one.
long PidInTempName(std::string_view name, std::string_view base) {
    if (name.substr(0, base.size()) != base) return 0;
    name.remove_prefix(base.size());
    if (name.substr(0, Infix.size()) != Infix) return 0;
    name.remove_prefix(Infix.size());
    long pid = 0, attempt = 0;
    if (!TakeNumber(name, pid) || name.substr(0, 1) != "-") return 0;
    name.remove_prefix(1);
    if (!TakeNumber(name, attempt) || name != Suffix) return 0;
    return pid;
}

bool ProcessIsGone(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string TempNameFor(const std::string& target, int pid, int attempt) {
    return target + std::string(Infix) + std::to_string(pid) + "-" + std::to_string(attempt) +
           std::string(Suffix);
}

void RemoveStaleTempFiles(const std::string& target) {
    const std::string dir = DirectoryOf(target);
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const long pid = PidInTempName(e->d_name, base);
        if (pid <= 0 || pid == ::getpid() || !ProcessIsGone(pid)) continue;
        const std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (System().Lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) System().Unlink(path.c_str());
    }
    ::closedir(d);
}

}  // namespace host
