// SPDX-License-Identifier: MIT
#include "host/files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "host/system/system_calls.h"

namespace host {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return System().Lstat(path.c_str(), &st) == 0;
}

unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::optional<std::string> MatchInDirectory(const std::string& dir, std::string_view name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(d)) {
        std::string_view candidate = e->d_name;
        if (SameIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
    }
    closedir(d);
    return best;
}

}  // namespace

std::string ResolveDosPath(std::string_view dosPath) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= dosPath.size(); ++i) {
        if (i == dosPath.size() || dosPath[i] == '\\' || dosPath[i] == '/') {
            if (i > start) parts.push_back(dosPath.substr(start, i - start));
            start = i + 1;
        }
    }
    const bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
    std::string result = absolute ? "/" : "";
    for (std::string_view part : parts) {
        const std::string dir = result;
        if (!result.empty() && result.back() != '/') result += '/';
        std::string written = result + std::string(part);
        if (part != "." && part != ".." && !Exists(written)) {
            if (auto match = MatchInDirectory(dir, part)) written = result + *match;
        }
        result = written;
    }
    if (result.empty()) result = absolute ? "/" : "";
    return result;
}

std::string DirectoryOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

bool IsDirectory(const std::string& hostPath) {
    struct stat st;
    return System().Stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace host
