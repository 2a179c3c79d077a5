// SPDX-License-Identifier: MIT
#include "host/files/trusted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/files/trusted_walk.h"
#include "host/system/io_loops.h"
#include "host/system/process_attributes.h"
#include "host/system/program_env.h"
#include "host/system/system_calls.h"
#include "host/system/users.h"

namespace host {
namespace {

// Reads whole files and judges directories for a caller that must know who could have changed
// them. Reading walks to the file, opens it, and for a trusted read checks the opened file's
// owner, mode and link count, then its directories, before the first byte is read. The directories
// are checked by walking the path again from / one component at a time, first as written and then
// as the links resolved it. Results come back as a DosResult whose note names the path and the
// reason.
std::string ModeText(mode_t mode) {
    char text[8];
    // The mask drops the file type bits: a regular file's 0100664 shows as 0664, and a sticky
    // directory's 041777 as 1777.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

base::DosResult Refused(std::string note) {
    return {DosAccessDenied, std::move(note)};
}

// With /home/x as the current directory, a/b becomes /home/x/a/b and an empty path becomes
// /home/x. An empty result means that the current directory is not known, so callers must test for
// it.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    const std::string here = CurrentDirectory();
    if (here.empty()) return {};
    return path.empty() ? here : here + "/" + path;
}

// An absolute path without "." and ".." and doubled slashes, taken from its text: for a path
// with no link left in it, as the walk's directories are.
std::string Plain(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    // The bound includes path.size() so that the last part is taken too; at then moves past the
    // end and the loop stops. /a//b/./c/.. leaves the parts a and b, and a ".." at the root is
    // dropped.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string plain;
    for (const std::string& part : parts)
        plain += "/" + part;
    return plain.empty() ? "/" : plain;
}

// The directory that the walk reached, absolute; empty when the current directory cannot be
// had.
std::string DirectoryOf(const FilePlace& place) {
    const std::string absolute = Absolute(place.dirPath);
    return absolute.empty() ? absolute : Plain(absolute);
}

// The directory name in the directory here (shown as hereText), entered through the trusted
// walk, its links followed.
base::DosResult Enter(const FilePlace& here, const std::string& hereText, const std::string& name,
                      const std::string& shown, FilePlace& entered) {
    // The added "/." makes name a component on the way instead of the last one, so the walk
    // follows a link there and entered ends up holding the directory itself.
    const base::DosResult walked =
        WalkToPlaceFrom(here.dir, hereText, name + "/.", PathStyle::Host, "look at", entered);
    // A refusal by the walk keeps its own code and note; other failures become "path not found"
    // below, with ENOENT where the walk left no error number.
    if (walked.Failed() && entered.refused) return walked;
    if (walked.Failed() || !entered.exists)
        return {DosPathNotFound, "cannot look at " + ShownPath(shown) + ": " +
                                     std::strerror(entered.error != 0 ? entered.error : ENOENT)};
    return {};
}

// Every directory on the way to path (absolute), as written: / first, then each component
// but the last, each with the entry after it. Each is reached from the one before through
// the trusted walk, so that each is the directory the path names there.
base::DosResult CheckDirectoriesOnTheWay(const std::string& path) {
    FilePlace here;
    if (WalkToPlace("/", PathStyle::Host, "look at", here).Failed() || !here.exists)
        return {DosPathNotFound,
                "cannot look at /: " + std::string(std::strerror(here.error != 0 ? here.error : ENOENT))};
    std::string dir = "/";
    size_t at = 1;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end == at) {
            ++at;
            continue;
        }
        const std::string name = path.substr(at, end - at);
        const std::string next = (dir == "/" ? dir : dir + "/") + name;
        struct stat d {
        }, n{};
        if (System().Fstat(here.dir.Get(), &d) != 0)
            return {DosPathNotFound, "cannot look at " + ShownPath(dir) + ": " + std::strerror(errno)};
        // The entry is looked at without following it, so for a link the link's own owner counts.
        // An entry that cannot be looked at is not trusted.
        const bool nextTrusted =
            System().Fstatat(here.dir.Get(), name.c_str(), &n, AT_SYMLINK_NOFOLLOW) == 0 &&
            TrustedOwner(n.st_uid);
        const bool othersWrite = (d.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (!TrustedOwner(d.st_uid)) {
            return Refused(ShownPath(dir) + ", a directory on the way to " + ShownPath(path) +
                           ", belongs to " + UserWords(d.st_uid) +
                           ", who could put another file in its place");
        }
        // Mode 0775 is refused whoever owns the next entry, as the group may replace it. Mode 1777
        // passes only when that entry is the run's user's or root's, since the sticky bit keeps
        // others from renaming it.
        if (othersWrite && !((d.st_mode & S_ISVTX) != 0 && nextTrusted)) {
            return Refused(ShownPath(dir) + ", a directory on the way to " + ShownPath(path) +
                           ", is writable by others (mode " + ModeText(d.st_mode) + ")" +
                           ((d.st_mode & S_ISVTX) != 0
                                ? ", and " + ShownPath(next) + " in it is not yours or root's"
                                : ""));
        }
        dir = next;
        at = end + 1;
        // For /srv/app/run.conf the loop judges /, /srv and /srv/app, then stops here: the last
        // name is never entered or judged as a directory. Trailing slashes do not count as a
        // further component.
        if (path.find_first_not_of('/', at) == std::string::npos) break;  // name was the last
        // This must be a place apart from here: the walk clears its result before it starts, which
        // would drop the descriptor it starts from.
        FilePlace entered;
        if (base::DosResult in = Enter(here, here.dirPath, name, dir, entered); in.Failed()) return in;
        here = std::move(entered);
    }
    return {};
}

// The directories as given and, where links lead elsewhere, as resolved.
base::DosResult CheckBothWays(const std::string& given, const std::string& real) {
    if (base::DosResult r = CheckDirectoriesOnTheWay(Absolute(given)); r.Failed()) return r;
    // If /srv/conf is a link to /opt/a/conf, the first pass enters /opt/a/conf but never judges
    // /opt or /opt/a; this second pass does.
    if (!real.empty() && real != Absolute(given)) return CheckDirectoriesOnTheWay(real);
    return {};
}

base::DosResult ReadOpen(const std::string& hostPath, bool trusted, std::string& bytes,
                         std::string& directory) {
    FilePlace place;
    if (base::DosResult walked = WalkToPlace(hostPath, PathStyle::Host, "read", place); walked.Failed())
        return walked;
    if (!place.exists) return {DosFileNotFound, "cannot read " + ShownPath(hostPath) + ": no such file"};
    FileDescriptor file;
    struct stat st {};
    // st is taken from the opened descriptor, so the checks below concern the very file that the
    // bytes come from, even if its name is replaced meanwhile.
    if (base::DosResult opened = OpenRegularFile(place, O_RDONLY, "read", file, st); opened.Failed())
        return opened;
    const std::string shown = ShownPath(hostPath);
    directory = DirectoryOf(place);
    if (trusted) {
        if (!TrustedOwner(st.st_uid))
            return Refused(shown + " belongs to " + UserWords(st.st_uid) +
                           "; a run reads only settings of its own user or of root");
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return Refused(shown + " is writable by others (mode " + ModeText(st.st_mode) + ")");
        if (st.st_nlink != 1)
            return Refused(shown + " has " + std::to_string(st.st_nlink) +
                           " links; another name of it may be another user's");
        if (base::DosResult dirs =
                CheckBothWays(hostPath, directory.empty() ? "" : directory + "/" + place.name);
            dirs.Failed())
            return dirs;
    }
    // A refusal above leaves bytes as the caller had it, while a read fault below leaves the part
    // read so far.
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const IoCount got = ReadAtLeast(file.Get(), buffer, 1, sizeof buffer);
        if (got.err != 0) return {DosReadFault, "cannot read " + shown + ": " + std::strerror(got.err)};
        if (got.bytes == 0) break;
        bytes.append(buffer, got.bytes);
    }
    // Without a current directory a relative path gave the directory checks nothing to go through,
    // so the read must fail here although bytes is already filled.
    if (directory.empty()) return {DosPathNotFound, "cannot find the directory of " + shown};
    return {};
}

}  // namespace

base::DosResult ReadTrustedFile(const std::string& hostPath, std::string& bytes, std::string& directory) {
    return ReadOpen(hostPath, true, bytes, directory);
}

// The walk's own rules for links and the demand for a regular file still hold here; owner, mode,
// link count and directories are not checked.
base::DosResult ReadWholeFile(const std::string& hostPath, std::string& bytes, std::string& directory) {
    return ReadOpen(hostPath, false, bytes, directory);
}

base::DosResult CheckTrustedDirectory(const std::string& hostPath) {
    FilePlace place;
    const bool found =
        !WalkToPlace(hostPath + "/.", PathStyle::Host, "look at", place).Failed() && place.exists;
    // This comes before the test of found, so an untrusted directory on the way is reported rather
    // than a missing last name.
    if (base::DosResult r = CheckBothWays(hostPath, found ? DirectoryOf(place) : std::string()); r.Failed())
        return r;
    if (!found)
        return {DosPathNotFound,
                "cannot find " + ShownPath(hostPath) + ": " +
                    std::strerror(place.refused ? EACCES : (place.error != 0 ? place.error : ENOENT))};
    const struct stat& st = place.st;
    if (!TrustedOwner(st.st_uid)) return Refused(ShownPath(hostPath) + " belongs to " + UserWords(st.st_uid));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Refused(ShownPath(hostPath) + " is writable by others (mode " + ModeText(st.st_mode) + ")");
    return {};
}

// Each failure gives the same defaults, so owner 0 means root only when isDirectory is set.
DirectoryLook LookAtDirectory(const std::string& hostPath) {
    DirectoryLook look;
    FilePlace place;
    if (WalkToPlace(hostPath + "/.", PathStyle::Host, "look at", place).Failed() || !place.exists ||
        !S_ISDIR(place.st.st_mode))
        return look;
    look.isDirectory = true;
    look.owner = place.st.st_uid;
    // Making or renaming an entry needs both write and search permission.
    look.writable = System().Faccessat(place.dir.Get(), ".", W_OK | X_OK, 0) == 0;
    return look;
}

uid_t RunUser() {
    return EffectiveUser();
}

std::string UserName(uid_t uid) {
    return NameOfUser(uid).value_or(std::to_string(uid));
}

}  // namespace host
