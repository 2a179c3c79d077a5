// SPDX-License-Identifier: MIT
#include "host/files/temp_names.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "base/sha256.h"
#include "host/files/directory_names.h"
#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/files/trusted_walk.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr std::string_view Infix = ".keelswap-";
constexpr std::string_view Alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t RandomLength = 16;
constexpr size_t CutHashLength = 12;

// The longest name in the directory dirFd; with seen (its status), kept for the directory
// once the system has told it.
size_t NameMax(int dirFd, const struct stat* seen) {
    static std::map<std::pair<dev_t, ino_t>, size_t> known;
    const std::pair<dev_t, ino_t> identity =
        seen != nullptr ? std::pair{seen->st_dev, seen->st_ino} : std::pair<dev_t, ino_t>{};
    if (seen != nullptr) {
        if (const auto it = known.find(identity); it != known.end()) return it->second;
    }
    const long most = ::fpathconf(dirFd, _PC_NAME_MAX);
    if (most <= 0) return 255;
    if (seen != nullptr) known.emplace(identity, static_cast<size_t>(most));
    return static_cast<size_t>(most);
}

// TARGET.keelswap- with TARGET cut so that the whole name of kind fits; a cut TARGET ends in
// "~" and the first CutHashLength hexadecimal digits of the SHA-256 of the whole target name,
// so that two long names that share their first bytes still make different names.
std::string Prefix(int dirFd, std::string_view target, std::string_view kind, const struct stat* dirSeen) {
    const size_t fixed = Infix.size() + RandomLength + 1 + kind.size();
    const size_t most = NameMax(dirFd, dirSeen);
    const size_t room = most > fixed ? most - fixed : 0;
    if (target.size() <= room) return std::string(target) + std::string(Infix);
    const size_t mark = 1 + CutHashLength;
    size_t keep = room > mark ? room - mark : 0;
    // Not inside a UTF-8 character: a continuation byte (10xxxxxx) starts no character.
    while (keep > 0 && (static_cast<unsigned char>(target[keep]) & 0xC0) == 0x80)
        --keep;
    base::Sha256 hash;
    hash.Add(target.data(), target.size());
    return std::string(target.substr(0, keep)) + "~" + hash.FinishHex().substr(0, CutHashLength) +
           std::string(Infix);
}

}  // namespace

base::DosResult SiblingName(int dirFd, std::string_view target, std::string_view kind, std::string& name,
                            const struct stat* dirSeen) {
    return SiblingNameTest(dirFd, target, kind, dirSeen).Make(name);
}

namespace {

// size bytes from the system's random source.
base::DosResult Draw(unsigned char* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = System().Getrandom(bytes + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            return FileFailureText(DosAccessDenied,
                                   "no random name can be had: " + ErrnoReason(n < 0 ? errno : EIO));
        }
        got += static_cast<size_t>(n);
    }
    return {};
}

// The bytes that the names take while a RandomNameBytes lives: bytes[at, end) are still to
// be used.
struct NameBytes {
    bool shared = false;
    unsigned char bytes[16 * RandomLength];
    size_t at = sizeof bytes;
    // The bytes not used yet go (a child made by fork draws its own).
    void Wipe() {
        std::memset(bytes, 0, sizeof bytes);
        at = sizeof bytes;
    }
};
NameBytes nameBytes;

// RandomLength bytes for a name: from the run's draw while there is one, else drawn now.
base::DosResult NameRandom(unsigned char (&random)[RandomLength]) {
    if (!nameBytes.shared) return Draw(random, sizeof random);
    if (sizeof nameBytes.bytes - nameBytes.at < sizeof random) {
        nameBytes.Wipe();
        if (base::DosResult drawn = Draw(nameBytes.bytes, sizeof nameBytes.bytes); drawn.Failed())
            return drawn;
        nameBytes.at = 0;
    }
    std::memcpy(random, nameBytes.bytes + nameBytes.at, sizeof random);
    std::memset(nameBytes.bytes + nameBytes.at, 0, sizeof random);
    nameBytes.at += sizeof random;
    return {};
}

}  // namespace

RandomNameBytes::RandomNameBytes() {
    static const bool wipedAtFork = ::pthread_atfork(nullptr, nullptr, [] { nameBytes.Wipe(); }) == 0;
    // Without a way to wipe them in a child, every name draws its own.
    if (nameBytes.shared || !wipedAtFork) return;
    nameBytes.shared = owner_ = true;
}

RandomNameBytes::~RandomNameBytes() {
    if (!owner_) return;
    nameBytes.Wipe();
    nameBytes.shared = false;
}

base::DosResult SiblingNameTest::Make(std::string& name) const {
    unsigned char random[RandomLength];
    if (base::DosResult drawn = NameRandom(random); drawn.Failed()) return drawn;
    name = prefix_;
    for (unsigned char byte : random)
        name += Alphabet[byte % Alphabet.size()];
    name += ".";
    name += kind_;
    return {};
}

namespace {

// Whether name is one that SiblingName makes of kind with this prefix.
bool HasSiblingForm(std::string_view name, std::string_view prefix, std::string_view kind) {
    if (name.size() != prefix.size() + RandomLength + 1 + kind.size()) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    for (size_t i = 0; i < RandomLength; ++i) {
        if (Alphabet.find(name[i]) == std::string_view::npos) return false;
    }
    name.remove_prefix(RandomLength);
    return name.substr(0, 1) == "." && name.substr(1) == kind;
}

}  // namespace

bool IsSiblingName(int dirFd, std::string_view name, std::string_view target, std::string_view kind) {
    return HasSiblingForm(name, Prefix(dirFd, target, kind, nullptr), kind);
}

SiblingNameTest::SiblingNameTest(int dirFd, std::string_view target, std::string_view kind,
                                 const struct stat* dirSeen)
    : prefix_(Prefix(dirFd, target, kind, dirSeen)), kind_(kind) {}

bool SiblingNameTest::operator()(std::string_view name) const {
    return HasSiblingForm(name, prefix_, kind_);
}

std::vector<std::string> SiblingNameTest::In(const NameListing& names) const {
    std::vector<std::string> found;
    for (const std::string_view name :
         names.Beginning(prefix_, prefix_.size() + RandomLength + 1 + kind_.size())) {
        if ((*this)(name)) found.emplace_back(name);
    }
    return found;
}

void RemoveStaleTempFiles(int dirFd, const SiblingNameTest& isTemp) {
    // The names as a run lists them once: a stale file was there before the run began.
    const std::optional<NameListing>& names = DirectoryNames(dirFd);
    if (!names) return;
    const time_t now = ::time(nullptr);
    for (const std::string& name : isTemp.In(*names)) {
        // Looked at first, so that nothing but a regular file is ever opened.
        struct stat looked;
        if (System().Fstatat(dirFd, name.c_str(), &looked, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(looked.st_mode))
            continue;
        if (now - looked.st_mtime < StaleAfterSeconds) continue;
        const int fd = System().Openat(dirFd, name.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (fd < 0) continue;
        struct stat st;
        // Only a file that nobody holds: a live run keeps its lock until the rename.
        if (System().Fstat(fd, &st) == 0 && st.st_dev == looked.st_dev && st.st_ino == looked.st_ino &&
            System().Flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat again;
            if (System().Fstatat(dirFd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                again.st_dev == st.st_dev && again.st_ino == st.st_ino)
                (void)System().Unlinkat(dirFd, name.c_str(), 0);
        }
        System().Close(fd);
    }
}

}  // namespace host
