// SPDX-License-Identifier: MIT
#include "host/files/trusted_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "host/files/dos_error.h"
#include "host/files/dos_path.h"
#include "host/files/file_failure.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// As many links as the system itself follows in one path.
constexpr int MaxLinks = 40;

// What the walk has still to go through: a name, a jump to the root (an absolute link), or
// the check of a link of another user, placed right after what the link leads to.
struct Step {
    enum Kind { Name, Root, Check } kind = Name;
    std::string name = {};
    bool dos = false;  // matched regardless of case
    size_t check = 0;  // with Check: the link in ForeignLinks
};

struct ForeignLink {
    uid_t owner;
    std::string path;    // where the link is
    std::string points;  // what it holds
};

std::string Join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

// The directory above dir as text (dir has no links left in it).
std::string Parent(const std::string& dir) {
    if (dir == "/") return dir;
    const size_t slash = dir.rfind('/');
    const std::string_view last =
        slash == std::string::npos ? std::string_view(dir) : std::string_view(dir).substr(slash + 1);
    if (dir.empty() || last == "..") return Join(dir, "..");
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : dir.substr(0, slash);
}

std::vector<std::string> Components(std::string_view path, bool dos) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || (dos && path[i] == '\\')) {
            if (i > start) parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

bool TrustedOwner(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

std::string UserWords(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char text[1024];
    const std::string number = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &entry, text, sizeof text, &found) == 0 && found != nullptr)
        return std::string(found->pw_name) + " (" + number + ")";
    return number;
}

namespace {

// The names in the directory that match name regardless of case, sorted; nothing when the
// directory cannot be read (only searched): then the name is taken as written.
std::optional<std::vector<std::string>> CaseMatches(int dirFd, std::string_view name) {
    const int fd = System().Openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        System().Close(fd);
        return std::nullopt;
    }
    std::vector<std::string> matches;
    while (const dirent* e = ::readdir(d)) {
        if (SameIgnoringCase(e->d_name, name)) matches.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(matches.begin(), matches.end());
    return matches;
}

std::string ListWords(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

base::DosResult RefusedLink(const char* verb, const std::string& path, const ForeignLink& link,
                            const std::string& what, uid_t whatOwner) {
    return FileFailure(DosAccessDenied, verb, path,
                       "the symbolic link " + ShownPath(link.path) + " of " + UserWords(link.owner) +
                           " points to " + link.points + ", and " + what + " belongs to " +
                           UserWords(whatOwner) +
                           "; a link of another user than the run's or root's is followed only to that "
                           "user's own files");
}

// The whole path as far as the walk got, with what is left of it, for messages.
std::string PathSoFar(const std::string& dir, std::string_view name, const std::deque<Step>& rest) {
    std::string path = Join(dir, name);
    for (const Step& s : rest) {
        if (s.kind == Step::Name) path = Join(path, s.name);
    }
    return path;
}

bool NamesRemain(const std::deque<Step>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::Name; });
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::Reset(int fd) {
    if (fd_ >= 0) System().Close(fd_);
    fd_ = fd;
}

std::string FilePlace::Path() const {
    return name == "." ? (dirPath.empty() ? "." : dirPath) : Join(dirPath, name);
}

base::DosResult WalkToPlace(const std::string& path, PathStyle style, const char* verb, FilePlace& place) {
    return WalkToPlaceFrom(AT_FDCWD, "", path, style, verb, place);
}

base::DosResult WalkToPlaceFrom(int startFd, const std::string& startPath, const std::string& path,
                                PathStyle style, const char* verb, FilePlace& place) {
    const bool dos = style == PathStyle::Dos;
    place = FilePlace{};
    std::deque<Step> steps;
    if (!path.empty() && (path[0] == '/' || (dos && path[0] == '\\'))) steps.push_back({Step::Root});
    for (std::string& name : Components(path, dos))
        steps.push_back({Step::Name, std::move(name), dos});
    std::vector<ForeignLink> foreign;
    std::vector<size_t> foreignToFinal;  // links of other users that lead to the final name
    constexpr int DirFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    FileDescriptor dir(System().Openat(startFd, ".", DirFlags, 0));
    std::string dirPath = startPath;
    if (!dir.Valid()) return CallFailure(FileOp::Open, verb, path, errno);
    int links = 0;
    bool final = false;
    while (!steps.empty() && !final) {
        Step step = std::move(steps.front());
        steps.pop_front();
        if (step.kind == Step::Root) {
            dir.Reset(System().Openat(AT_FDCWD, "/", DirFlags, 0));
            dirPath = "/";
            if (!dir.Valid()) return CallFailure(FileOp::Open, verb, PathSoFar("/", "", steps), errno);
            continue;
        }
        const bool last = !NamesRemain(steps);
        if (step.kind == Step::Check) {
            if (last) {
                foreignToFinal.push_back(step.check);
                continue;
            }
            struct stat st;
            if (System().Fstat(dir.Get(), &st) != 0) return CallFailure(FileOp::Open, verb, dirPath, errno);
            place.refused = st.st_uid != foreign[step.check].owner;
            if (place.refused)
                return RefusedLink(verb, PathSoFar(dirPath, "", steps), foreign[step.check],
                                   "the directory " + ShownPath(dirPath), st.st_uid);
            continue;
        }
        std::string name;
        name.swap(step.name);
        if (!last && name == std::string_view(".")) continue;
        if (!last && name == std::string_view("..")) {
            dir.Reset(System().Openat(dir.Get(), "..", DirFlags, 0));
            dirPath = Parent(dirPath);
            if (!dir.Valid()) return CallFailure(FileOp::Open, verb, PathSoFar(dirPath, "", steps), errno);
            continue;
        }
        if (step.dos && name != "." && name != "..") {
            if (const auto matches = CaseMatches(dir.Get(), name)) {
                if (matches->size() > 1) {
                    place.refused = true;
                    return FileFailure(DosAccessDenied, verb, PathSoFar(dirPath, name, steps),
                                       "the directory " + ShownPath(dirPath.empty() ? "." : dirPath) +
                                           " holds more than one name for " + name + " (" +
                                           ListWords(*matches) +
                                           ") when case is not told apart; rename or remove all but one");
                }
                if (matches->size() == 1) name = matches->front();
            }
        }
        struct stat st;
        if (System().Fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == ENOENT && last) {
                place.name = name;
                final = true;
                continue;
            }
            if (err == ENOENT) {
                return FileFailure(DosPathNotFound, verb, PathSoFar(dirPath, name, steps),
                                   "the directory " + ShownPath(Join(dirPath, name)) + " does not exist");
            }
            return CallFailure(FileOp::Open, verb, PathSoFar(dirPath, name, steps), err);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > MaxLinks)
                return CallFailure(FileOp::Open, verb, PathSoFar(dirPath, name, steps), ELOOP);
            char text[4096];
            const ssize_t n = System().Readlinkat(dir.Get(), name.c_str(), text, sizeof text);
            if (n <= 0 || static_cast<size_t>(n) >= sizeof text)
                return CallFailure(FileOp::Open, verb, PathSoFar(dirPath, name, steps),
                                   n < 0 ? errno : ENAMETOOLONG);
            const std::string points(text, static_cast<size_t>(n));
            if (last) place.finalIsLink = true;
            std::deque<Step> leadsTo;
            if (points[0] == '/') leadsTo.push_back({Step::Root});
            for (std::string& part : Components(points, false))
                leadsTo.push_back({Step::Name, std::move(part), false});
            if (!TrustedOwner(st.st_uid)) {
                foreign.push_back({st.st_uid, Join(dirPath, name), points});
                leadsTo.push_back({Step::Check, {}, false, foreign.size() - 1});
            }
            steps.insert(steps.begin(), std::make_move_iterator(leadsTo.begin()),
                         std::make_move_iterator(leadsTo.end()));
            continue;
        }
        if (last) {
            place.name = name;
            place.exists = true;
            place.st = st;
            final = true;
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return CallFailure(FileOp::Open, verb, PathSoFar(dirPath, name, steps), ENOTDIR);
        const int next = System().Openat(dir.Get(), name.c_str(), DirFlags, 0);
        if (next < 0) return CallFailure(FileOp::Open, verb, PathSoFar(dirPath, name, steps), errno);
        dir.Reset(next);
        dirPath = Join(dirPath, name);
    }
    // The checks of links that led to the final name are all that can be left.
    for (const Step& step : steps) {
        if (step.kind == Step::Check) foreignToFinal.push_back(step.check);
    }
    if (!final) {  // the path names a directory (it ends in a separator, or is the root)
        place.name = ".";
        place.exists = System().Fstat(dir.Get(), &place.st) == 0;
        if (!place.exists) return CallFailure(FileOp::Open, verb, dirPath, errno);
    }
    place.dirPath = dirPath;
    uid_t finalOwner = place.st.st_uid;
    std::string finalWords = "the file " + ShownPath(place.Path());
    if (!place.exists) {
        struct stat dirSt;
        if (System().Fstat(dir.Get(), &dirSt) != 0)
            return CallFailure(FileOp::Open, verb, place.Path(), errno);
        finalOwner = dirSt.st_uid;
        finalWords = "the directory " + ShownPath(dirPath.empty() ? "." : dirPath) + " it would be made in";
    }
    for (size_t i : foreignToFinal) {
        place.refused = foreign[i].owner != finalOwner;
        if (place.refused) return RefusedLink(verb, place.Path(), foreign[i], finalWords, finalOwner);
    }
    place.byOthersLink = !foreignToFinal.empty();
    place.dir = std::move(dir);
    return {};
}

const char* FileKindWords(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a file of a known kind";
}

base::DosResult NotRegularFile(const std::string& path, mode_t mode) {
    return FileFailureText(DosAccessDenied,
                           "not a regular file: " + ShownPath(path) + " (" + FileKindWords(mode) + ")");
}

base::DosResult OpenRegularFile(const FilePlace& place, int accessFlags, const char* verb,
                                FileDescriptor& file, struct stat& st) {
    const std::string path = place.Path();
    if (!place.exists) return CallFailure(FileOp::Open, verb, path, ENOENT);
    if (!S_ISREG(place.st.st_mode)) return NotRegularFile(path, place.st.st_mode);
    const int fd = System().Openat(place.dir.Get(), place.name.c_str(),
                                   accessFlags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
    // A file that is there and cannot be opened is a read fault where no other number fits.
    if (fd < 0) return CallFailure(FileOp::Read, verb, path, errno);
    file.Reset(fd);
    if (System().Fstat(fd, &st) != 0) {
        const int err = errno;
        file.Reset();
        return CallFailure(FileOp::Read, verb, path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        file.Reset();
        return NotRegularFile(path, st.st_mode);
    }
    const int flags = System().Fcntl(fd, F_GETFL, 0);
    if (flags == -1 || System().Fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        file.Reset();
        return CallFailure(FileOp::Other, verb, path, err);
    }
    return {};
}

PathFinding LookAtPath(const std::string& path, PathStyle style) {
    FilePlace place;
    const base::DosResult walked = WalkToPlace(path, style, "find", place);
    if (walked.code == DosPathNotFound) return PathFinding::NoDirectory;
    if (walked.Failed()) return PathFinding::Found;
    if (!place.exists) return PathFinding::NoFile;
    return S_ISREG(place.st.st_mode) ? PathFinding::Found : PathFinding::NotRegularFile;
}

base::DosResult OpenOwnFile(const std::string& path, PathStyle style, int accessFlags, mode_t mode,
                            FileDescriptor& file, OwnFileOpen* how) {
    OwnFileOpen ignored;
    OwnFileOpen& outcome = how != nullptr ? *how : ignored;
    outcome.created = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        FilePlace place;
        if (base::DosResult walked = WalkToPlace(path, style, "open", place); walked.Failed()) return walked;
        if (how != nullptr && System().Fstat(place.dir.Get(), &outcome.dir) != 0)
            return CallFailure(FileOp::Open, "open", place.Path(), errno);
        // As O_NOFOLLOW on the last component: a file of the run's own is never reached
        // through a link at its own name, not even the run's own link.
        if (place.finalIsLink) {
            return FileFailure(DosAccessDenied, "open", path,
                               "it is a symbolic link (to " + ShownPath(place.Path()) +
                                   "); this file is never reached through a link");
        }
        if (!place.exists) {
            const int fd = System().Openat(place.dir.Get(), place.name.c_str(),
                                           accessFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                file.Reset(fd);
                if (System().Fchmod(fd, mode) == 0) {
                    outcome.created = true;
                    return {};
                }
                const int err = errno;
                file.Reset();
                (void)System().Unlinkat(place.dir.Get(), place.name.c_str(), 0);
                return CallFailure(FileOp::Create, "create", place.Path(), err);
            }
            if (errno != EEXIST) return CallFailure(FileOp::Create, "create", place.Path(), errno);
            continue;  // made meanwhile: look again
        }
        struct stat st;
        if (base::DosResult opened = OpenRegularFile(place, accessFlags, "open", file, st); opened.Failed())
            return opened;
        if (!TrustedOwner(st.st_uid) && !(outcome.directoryOwnerToo && st.st_uid == outcome.dir.st_uid)) {
            file.Reset();
            return FileFailure(DosAccessDenied, "open", place.Path(),
                               "it belongs to " + UserWords(st.st_uid) + ", neither the run's user nor root");
        }
        return {};
    }
    return FileFailure(DosAccessDenied, "open", path, "it keeps being replaced");
}

}  // namespace host
