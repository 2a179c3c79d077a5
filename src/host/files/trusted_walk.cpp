// SPDX-License-Identifier: MIT
#include "host/files/trusted_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "host/files/directory_names.h"
#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/system/process_attributes.h"
#include "host/system/system_calls.h"
#include "host/system/users.h"

namespace host {
namespace {

// As many links as the system itself follows in one path.
constexpr int MaxLinks = 40;

// What the walk has still to go through: a name, a jump to the root (an absolute link), or
// the check of a link of another user, placed right after what the link leads to.
struct Step {
    enum Kind { Name, Root, Check } kind = Name;
    std::string name = {};
    bool dos = false;         // matched regardless of case
    size_t check = 0;         // with Check: the link in ForeignLinks
    size_t given = NotGiven;  // with Name: the component of the path as given, if it is one
    static constexpr size_t NotGiven = static_cast<size_t>(-1);
};

// A directory that the walks of a run share (SharedWalks): reached once and held open.
struct SharedDirectory {
    FileDescriptor dir;
    std::string dirPath;
    const std::optional<NameListing>* names = nullptr;  // its listing, once made
};

int SharedStatus(int dirFd, struct stat& st);

// What the walks of a run share while a SharedWalks lives: the directories, by the path that
// led to them (see Walk::Key), and, of either style, by the absolute path they were first
// reached at (links resolved); each directory's listing (host/files/directory_names.h), kept
// by the identity that the directory's shared status gives.
struct SharedState {
    SharedDirectory root;  // once a walk has opened it
    std::map<std::string, SharedDirectory> directories;
    std::map<std::string, SharedDirectory*> reached;
    SharedListings listings{SharedStatus};
};
SharedState* shared = nullptr;

// The status of the directory dirFd: taken once, where it is a directory the walks share
// (whose descriptor the share holds open, so its number names no other).
int SharedStatus(int dirFd, struct stat& st) {
    if (shared->root.dir.Valid() && shared->root.dir.Get() == dirFd) return shared->root.dir.Status(st);
    for (const auto& [key, directory] : shared->directories) {
        if (directory.dir.Get() == dirFd) return directory.dir.Status(st);
    }
    return System().Fstat(dirFd, &st);
}

// Kept for the whole walk and only appended to, because Check steps refer to an entry by its
// index.
struct ForeignLink {
    uid_t owner;
    std::string path;    // where the link is
    std::string points;  // what it holds
};

// An empty dir stands for the current directory, so a relative path stays relative: "" and "a"
// give "a", "/" and "a" give "/a".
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
    // A relative path that has already climbed as far as its text allows can only grow: "" becomes
    // ".." and ".." becomes "../..". Otherwise the last name is cut off: "a/b" becomes "a", "a"
    // becomes "" and "/a" becomes "/".
    if (dir.empty() || last == "..") return Join(dir, "..");
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : dir.substr(0, slash);
}

std::vector<std::string> Components(std::string_view path, bool dos) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The index runs one past the end so that the last part is taken too. Empty parts are dropped:
    // "a//b/" gives "a" and "b", so a trailing separator leaves no trace in the steps.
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
    return owner == 0 || owner == EffectiveUser();
}

std::string UserWords(uid_t uid) {
    const std::string number = "uid " + std::to_string(uid);
    const std::optional<std::string> name = NameOfUser(uid);
    return name ? *name + " (" + number + ")" : number;
}

namespace {

std::string ListWords(const std::vector<std::string_view>& names) {
    std::string text;
    for (const std::string_view n : names) {
        if (!text.empty()) text += ", ";
        text += n;
    }
    return text;
}

// Both callers come here only after finding that the link's owner and whatOwner differ, so the
// note names two different users.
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
    // With an empty name Join leaves a trailing slash, which the next Join does not double: "/a",
    // "" and a remaining "b" give "/a/b". Root and Check steps add nothing to the text.
    std::string path = Join(dir, name);
    for (const Step& s : rest) {
        if (s.kind == Step::Name) path = Join(path, s.name);
    }
    return path;
}

bool NamesRemain(const std::deque<Step>& steps) {
    // Check steps do not count, so a name followed only by checks is still the final one.
    return std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::Name; });
}

}  // namespace

struct FileDescriptor::Closer {
    explicit Closer(int held) : fd(held) {}
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;
    ~Closer() {
        if (fd >= 0) System().Close(fd);
    }
    int fd;
    bool statusKnown = false;
    struct stat status {};
};

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Reset(std::exchange(other.fd_, -1));
        shared_ = std::move(other.shared_);
    }
    return *this;
}

FileDescriptor FileDescriptor::Share() const {
    if (fd_ >= 0 && shared_ == nullptr) shared_ = std::make_shared<Closer>(fd_);
    FileDescriptor other(fd_);
    other.shared_ = shared_;
    return other;
}

int FileDescriptor::Status(struct stat& st) const {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (shared_ == nullptr) shared_ = std::make_shared<Closer>(fd_);
    if (!shared_->statusKnown) {
        if (System().Fstat(fd_, &shared_->status) != 0) return -1;
        shared_->statusKnown = true;
    }
    st = shared_->status;
    return 0;
}

int FileDescriptor::Release() {
    if (shared_ != nullptr) shared_->fd = -1;  // held alone: its closer closes nothing now
    shared_.reset();
    return std::exchange(fd_, -1);
}

void FileDescriptor::Reset(int fd) {
    if (shared_ != nullptr)
        shared_.reset();
    else if (fd_ >= 0)
        System().Close(fd_);
    fd_ = fd;
}

std::string FilePlace::Path() const {
    return name == "." ? (dirPath.empty() ? "." : dirPath) : Join(dirPath, name);
}

namespace {

// One walk of a path: the steps still to go through, the directory reached with its path for
// messages, and the links of other users met on the way. Each step of the loop takes the
// front step; the end confirms what stands at the final name.
class Walk {
  public:
    Walk(int startFd, const std::string& startPath, const std::string& path, PathStyle style,
         const char* verb, FilePlace& place, const FileDescriptor* startDir = nullptr)
        : startFd_(startFd),
          startDir_(startDir),
          startPath_(startPath),
          path_(path),
          dos_(style == PathStyle::Dos),
          verb_(verb),
          place_(place) {}
    base::DosResult Run();

  private:
    static constexpr int DirFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    base::DosResult Begin();
    // Makes fd the directory reached, the walk's own.
    void Own(int fd) {
        dir_.Reset(fd);
        cur_ = fd;
    }
    // The key of the directory that the first count components of the path as given lead to.
    std::string Key(size_t count) const;
    // Begins at the deepest directory of the path that an earlier walk of the run shared.
    bool BeginShared();
    // Shares the directory reached, when the walk is at the component given of the path as
    // given and no link of another user led there.
    void Share();
    // Goes on from the directory that name leads to where the run has reached it already.
    bool GoOnFromReached(const std::string& name);
    base::DosResult Take(Step& step);
    base::DosResult EnterRoot();
    base::DosResult CheckLink(size_t check, bool last);
    base::DosResult TakeName(std::string name, bool dos, bool last);
    base::DosResult MatchCase(std::string& name);
    base::DosResult NothingAt(const std::string& name, bool last, int err);
    base::DosResult FollowLink(const std::string& name, const struct stat& st, bool last);
    base::DosResult End();
    base::DosResult CheckLinksToFinal();
    // A failed call at name in the directory reached, with the rest of the path.
    base::DosResult Failed(std::string_view name, int err) {
        return CallFailed(PathSoFar(dirPath_, name, steps_), err);
    }
    // A failed call at path, its error number kept in the place.
    base::DosResult CallFailed(const std::string& path, int err) {
        place_.error = err;
        return CallFailure(FileOp::Open, verb_, path, err);
    }

    const int startFd_;
    const FileDescriptor* const startDir_;  // the holder of startFd_, where the caller gave one
    const std::string& startPath_;
    const std::string& path_;
    const bool dos_;
    const char* const verb_;
    FilePlace& place_;
    std::deque<Step> steps_;
    std::vector<ForeignLink> foreign_;
    std::vector<size_t> foreignToFinal_;  // links of other users that lead to the final name
    // The directory reached: cur_, held by dir_ while the walk's own, by the share once handed
    // to it (then dir_ holds nothing).
    FileDescriptor dir_;
    int cur_ = -1;
    std::string dirPath_;
    SharedDirectory* shared_ = nullptr;  // dir_'s shared entry, while dir_ is one
    std::vector<std::string> given_;     // the path's own components
    bool absolute_ = false;
    int links_ = 0;
    bool final_ = false;
};

base::DosResult Walk::Run() {
    place_ = FilePlace{};
    if (base::DosResult begun = Begin(); begun.Failed()) return begun;
    while (!steps_.empty() && !final_) {
        Share();
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (base::DosResult taken = Take(step); taken.Failed()) return taken;
    }
    return End();
}

base::DosResult Walk::Begin() {
    absolute_ = !path_.empty() && (path_[0] == '/' || (dos_ && path_[0] == '\\'));
    if (absolute_) steps_.push_back({Step::Root});
    given_ = Components(path_, dos_);
    for (size_t i = 0; i < given_.size(); ++i)
        steps_.push_back({Step::Name, given_[i], dos_, 0, i});
    if (BeginShared()) return {};
    if (absolute_) return {};  // the walk's first step opens the root
    dirPath_ = startPath_;
    if (startDir_ != nullptr) {  // gone on from as it is, as from a shared directory
        cur_ = startFd_;
        return {};
    }
    Own(System().Openat(startFd_, ".", DirFlags, 0));
    if (!dir_.Valid()) return CallFailed(path_, errno);
    return {};
}

std::string Walk::Key(size_t count) const {
    std::string key = dos_ ? "dos" : "host";
    key += '\0';
    key += absolute_ ? "/" : startPath_;
    for (size_t i = 0; i < count; ++i) {
        key += '\0';
        key += given_[i];
    }
    return key;
}

// Only walks from the current directory share: a walk begun beside another file starts at a
// directory held by its caller.
bool Walk::BeginShared() {
    if (shared == nullptr || startFd_ != AT_FDCWD) return false;
    for (size_t count = given_.size() - (given_.empty() ? 0 : 1); count > 0; --count) {
        const auto it = shared->directories.find(Key(count));
        if (it == shared->directories.end()) continue;
        // Goes on from the share's own descriptor, as a walk does once it has handed its over.
        dir_.Reset();
        cur_ = it->second.dir.Get();
        dirPath_ = it->second.dirPath;
        shared_ = &it->second;
        while (steps_.front().given != count - 1)
            steps_.pop_front();
        steps_.pop_front();
        return true;
    }
    return false;
}

// What a link of another user leads to is checked by each walk on its own, so no directory is
// shared once the walk has met one. A directory held in the share stays the one that was
// reached: a directory or link put in its place afterwards is never followed from it.
void Walk::Share() {
    if (shared == nullptr || startFd_ != AT_FDCWD || !foreign_.empty()) return;
    const Step& next = steps_.front();
    if (next.kind != Step::Name || next.given == Step::NotGiven || next.given == 0) return;
    const auto [it, added] = shared->directories.try_emplace(Key(next.given));
    if (!added) {
        if (shared_ == nullptr) shared_ = &it->second;
        return;
    }
    SharedDirectory& directory = it->second;
    if (shared_ != nullptr) {  // a shared one, reached by another path: shared by this one too
        directory.dir = shared_->dir.Share();
        directory.dirPath = shared_->dirPath;
        directory.names = shared_->names;
    } else {  // the walk hands its directory over and goes on from the share's
        directory.dir = std::move(dir_);
        directory.dirPath = dirPath_;
        if (dirPath_.starts_with('/')) shared->reached.try_emplace(dirPath_, &directory);
    }
    shared_ = &directory;
}

// A walk of either style that comes to a directory that one of the run has reached at the same
// absolute path (links resolved) goes on from that one's descriptor: its looks, its descriptor
// and its identity checks stand, while the names matched in it regardless of case are matched
// in its listing as ever (twins refused there too).
bool Walk::GoOnFromReached(const std::string& name) {
    if (shared == nullptr || startFd_ != AT_FDCWD || !foreign_.empty()) return false;
    const std::string path = Join(dirPath_, name);
    const auto it = path.starts_with('/') ? shared->reached.find(path) : shared->reached.end();
    if (it == shared->reached.end()) return false;
    dir_.Reset();
    cur_ = it->second->dir.Get();
    dirPath_ = path;
    shared_ = it->second;
    return true;
}

base::DosResult Walk::Take(Step& step) {
    if (step.kind == Step::Root) return EnterRoot();
    const bool last = !NamesRemain(steps_);
    if (step.kind == Step::Check) return CheckLink(step.check, last);
    return TakeName(std::move(step.name), step.dos, last);
}

base::DosResult Walk::EnterRoot() {
    shared_ = nullptr;
    dirPath_ = "/";
    const bool shares = shared != nullptr && startFd_ == AT_FDCWD && foreign_.empty();
    if (shares && shared->root.dir.Valid()) {  // the root the run's walks share
        dir_.Reset();
        cur_ = shared->root.dir.Get();
        shared_ = &shared->root;
        return {};
    }
    Own(System().Openat(AT_FDCWD, "/", DirFlags, 0));
    if (!dir_.Valid()) return Failed("", errno);
    if (shares) {
        shared->root.dir = std::move(dir_);
        shared->root.dirPath = dirPath_;
        shared_ = &shared->root;
    }
    return {};
}

// A link of another user led to the directory reached, which must be that user's; one that
// led to the final name is checked at the end, against what stands there.
base::DosResult Walk::CheckLink(size_t check, bool last) {
    if (last) {
        foreignToFinal_.push_back(check);
        return {};
    }
    struct stat st;
    if (System().Fstat(cur_, &st) != 0) return CallFailed(dirPath_, errno);
    place_.refused = st.st_uid != foreign_[check].owner;
    if (place_.refused)
        return RefusedLink(verb_, PathSoFar(dirPath_, "", steps_), foreign_[check],
                           "the directory " + ShownPath(dirPath_), st.st_uid);
    return {};
}

base::DosResult Walk::TakeName(std::string name, bool dos, bool last) {
    if (!last && name == std::string_view(".")) return {};
    if (!last && name == std::string_view("..")) {
        shared_ = nullptr;
        Own(System().Openat(cur_, "..", DirFlags, 0));
        dirPath_ = Parent(dirPath_);
        if (!dir_.Valid()) return Failed("", errno);
        return {};
    }
    if (dos && name != "." && name != "..") {
        if (base::DosResult matched = MatchCase(name); matched.Failed()) return matched;
    }
    if (!last && GoOnFromReached(name)) return {};
    struct stat st;
    if (System().Fstatat(cur_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return NothingAt(name, last, errno);
    if (S_ISLNK(st.st_mode)) return FollowLink(name, st, last);
    if (last) {
        place_.name = name;
        place_.exists = true;
        place_.st = st;
        final_ = true;
        return {};
    }
    if (!S_ISDIR(st.st_mode)) return Failed(name, ENOTDIR);
    const int next = System().Openat(cur_, name.c_str(), DirFlags, 0);
    if (next < 0) return Failed(name, errno);
    shared_ = nullptr;
    Own(next);
    dirPath_ = Join(dirPath_, name);
    return {};
}

// The one name in the directory that matches regardless of case; twin names are refused.
base::DosResult Walk::MatchCase(std::string& name) {
    // A directory's listing is the run's one listing of it, however the walk came there.
    if (shared_ != nullptr && shared_->names == nullptr) shared_->names = &DirectoryNames(cur_);
    const std::optional<NameListing>& names = shared_ != nullptr ? *shared_->names : DirectoryNames(cur_);
    if (!names) return {};
    const std::vector<std::string_view> matches = names->CaseMatches(name);
    if (matches.size() > 1) {
        place_.refused = true;
        return FileFailure(DosAccessDenied, verb_, PathSoFar(dirPath_, name, steps_),
                           "the directory " + ShownPath(dirPath_.empty() ? "." : dirPath_) +
                               " holds more than one name for " + name + " (" + ListWords(matches) +
                               ") when case is not told apart; rename or remove all but one");
    }
    if (matches.size() == 1) name = std::string(matches.front());
    return {};
}

// Nothing to look at at name: a final name not there yet is where a file would be made; a
// directory on the way that is not there is "path not found".
base::DosResult Walk::NothingAt(const std::string& name, bool last, int err) {
    if (err == ENOENT && last) {
        place_.name = name;
        final_ = true;
        return {};
    }
    if (err == ENOENT) {
        place_.error = ENOENT;
        return FileFailure(DosPathNotFound, verb_, PathSoFar(dirPath_, name, steps_),
                           "the directory " + ShownPath(Join(dirPath_, name)) + " does not exist");
    }
    return Failed(name, err);
}

// Puts what the link at name holds in front of the steps left, with the check of its owner
// after it when the link is another user's.
base::DosResult Walk::FollowLink(const std::string& name, const struct stat& st, bool last) {
    if (++links_ > MaxLinks) return Failed(name, ELOOP);
    char text[4096];
    const ssize_t n = System().Readlinkat(cur_, name.c_str(), text, sizeof text);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof text) return Failed(name, n < 0 ? errno : ENAMETOOLONG);
    const std::string points(text, static_cast<size_t>(n));
    if (last && !place_.finalIsLink) place_.finalLinkOwner = st.st_uid;
    if (last) place_.finalIsLink = true;
    std::deque<Step> leadsTo;
    if (points[0] == '/') leadsTo.push_back({Step::Root});
    for (std::string& part : Components(points, false))
        leadsTo.push_back({Step::Name, std::move(part), false});
    if (!TrustedOwner(st.st_uid)) {
        foreign_.push_back({st.st_uid, Join(dirPath_, name), points});
        leadsTo.push_back({Step::Check, {}, false, foreign_.size() - 1});
    }
    steps_.insert(steps_.begin(), std::make_move_iterator(leadsTo.begin()),
                  std::make_move_iterator(leadsTo.end()));
    return {};
}

base::DosResult Walk::End() {
    // The checks of links that led to the final name are all that can be left.
    for (const Step& step : steps_) {
        if (step.kind == Step::Check) foreignToFinal_.push_back(step.check);
    }
    if (!final_) {  // the path names a directory (it ends in a separator, or is the root)
        place_.name = ".";
        place_.exists = System().Fstat(cur_, &place_.st) == 0;
        if (!place_.exists) return CallFailed(dirPath_, errno);
    }
    place_.dirPath = dirPath_;
    if (base::DosResult checked = CheckLinksToFinal(); checked.Failed()) return checked;
    place_.byOthersLink = !foreignToFinal_.empty();
    // A directory the share holds is handed on shared: the place holds it as long as it needs it.
    if (dir_.Valid())
        place_.dir = std::move(dir_);
    else
        place_.dir = shared_ != nullptr ? shared_->dir.Share() : startDir_->Share();
    return {};
}

// What the links of other users led to at the end must be their owner's: the file, or the
// directory it would be made in.
base::DosResult Walk::CheckLinksToFinal() {
    if (foreignToFinal_.empty()) return {};
    uid_t finalOwner = place_.st.st_uid;
    std::string finalWords = "the file " + ShownPath(place_.Path());
    if (!place_.exists) {
        struct stat dirSt;
        if (System().Fstat(cur_, &dirSt) != 0) return CallFailed(place_.Path(), errno);
        finalOwner = dirSt.st_uid;
        finalWords = "the directory " + ShownPath(dirPath_.empty() ? "." : dirPath_) + " it would be made in";
    }
    for (size_t i : foreignToFinal_) {
        place_.refused = foreign_[i].owner != finalOwner;
        if (place_.refused) return RefusedLink(verb_, place_.Path(), foreign_[i], finalWords, finalOwner);
    }
    return {};
}

}  // namespace

SharedWalks::SharedWalks() {
    if (shared != nullptr) return;
    shared = new SharedState;
    owner_ = true;
}

void SharedWalks::ForgetListings() {
    if (shared == nullptr) return;
    shared->root.names = nullptr;
    for (auto& [key, directory] : shared->directories)
        directory.names = nullptr;
    shared->listings.Forget();
}

FileDescriptor SharedWalks::DirectoryOf(dev_t device, ino_t inode) {
    if (shared == nullptr) return {};
    for (auto& [key, directory] : shared->directories) {
        struct stat st;
        if (directory.dir.Status(st) == 0 && st.st_dev == device && st.st_ino == inode)
            return directory.dir.Share();
    }
    return {};
}

SharedWalks::~SharedWalks() {
    if (!owner_) return;
    delete shared;
    shared = nullptr;
}

base::DosResult WalkToPlace(const std::string& path, PathStyle style, const char* verb, FilePlace& place) {
    return WalkToPlaceFrom(AT_FDCWD, "", path, style, verb, place);
}

base::DosResult WalkToPlaceFrom(int startFd, const std::string& startPath, const std::string& path,
                                PathStyle style, const char* verb, FilePlace& place) {
    return Walk(startFd, startPath, path, style, verb, place).Run();
}

base::DosResult WalkToPlaceFrom(const FileDescriptor& start, const std::string& startPath,
                                const std::string& path, PathStyle style, const char* verb,
                                FilePlace& place) {
    return Walk(start.Get(), startPath, path, style, verb, place, &start).Run();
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

namespace {

// Opens the regular file that a look found at name in dirFd, as OpenRegularFile says.
base::DosResult OpenLookedAt(int dirFd, const std::string& name, const std::string& path, int accessFlags,
                             const char* verb, FileDescriptor& file, struct stat& st);

}  // namespace

base::DosResult NotRegularFile(const std::string& path, mode_t mode) {
    return FileFailureText(DosAccessDenied,
                           "not a regular file: " + ShownPath(path) + " (" + FileKindWords(mode) + ")");
}

base::DosResult OpenRegularFile(const FilePlace& place, int accessFlags, const char* verb,
                                FileDescriptor& file, struct stat& st) {
    const std::string path = place.Path();
    if (!place.exists) return CallFailure(FileOp::Open, verb, path, ENOENT);
    if (!S_ISREG(place.st.st_mode)) return NotRegularFile(path, place.st.st_mode);
    return OpenLookedAt(place.dir.Get(), place.name, path, accessFlags, verb, file, st);
}

base::DosResult OpenRegularFileAgain(int dirFd, const std::string& name, const std::string& path,
                                     int accessFlags, const char* verb, FileDescriptor& file,
                                     struct stat& st) {
    struct stat looked;
    if (System().Fstatat(dirFd, name.c_str(), &looked, AT_SYMLINK_NOFOLLOW) != 0)
        return CallFailure(FileOp::Open, verb, path, errno);
    if (!S_ISREG(looked.st_mode)) return NotRegularFile(path, looked.st_mode);
    return OpenLookedAt(dirFd, name, path, accessFlags, verb, file, st);
}

namespace {

base::DosResult OpenLookedAt(int dirFd, const std::string& name, const std::string& path, int accessFlags,
                             const char* verb, FileDescriptor& file, struct stat& st) {
    const int fd =
        System().Openat(dirFd, name.c_str(), accessFlags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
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
    // The status flags asked for, without O_NONBLOCK (F_SETFL leaves the access mode alone);
    // a caller that asks for O_NONBLOCK itself keeps it, and the call is saved (a lock file,
    // which is only ever locked: flock waits or not by LOCK_NB alone, whatever the flags).
    if ((accessFlags & O_NONBLOCK) == 0 && System().Fcntl(fd, F_SETFL, accessFlags) != 0) {
        const int err = errno;
        file.Reset();
        return CallFailure(FileOp::Other, verb, path, err);
    }
    return {};
}

}  // namespace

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
    FilePlace place;
    if (base::DosResult walked = WalkToPlace(path, style, "open", place); walked.Failed()) return walked;
    return OpenOwnFile(place, path, style, accessFlags, mode, file, how);
}

base::DosResult OpenOwnFile(FilePlace& walked, const std::string& path, PathStyle style, int accessFlags,
                            mode_t mode, FileDescriptor& file, OwnFileOpen* how) {
    OwnFileOpen ignored;
    OwnFileOpen& outcome = how != nullptr ? *how : ignored;
    outcome.created = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        FilePlace again;
        if (attempt > 0) {
            if (base::DosResult result = WalkToPlace(path, style, "open", again); result.Failed())
                return result;
        }
        FilePlace& place = attempt == 0 ? walked : again;
        if (how != nullptr && place.dir.Status(outcome.dir) != 0)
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
                if (System().Fchmod(fd, mode) == 0 &&
                    (how == nullptr || System().Fstat(fd, &outcome.file) == 0)) {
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
        outcome.file = st;
        return {};
    }
    return FileFailure(DosAccessDenied, "open", path, "it keeps being replaced");
}

}  // namespace host
