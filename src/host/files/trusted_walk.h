#pragma once
// SPDX-License-Identifier: MIT
// The one way to a file of a run. Anything in a board directory may have been put there by
// another local user, so a path is never handed to the system as a string: it is walked one
// component at a time through directory descriptors (openat with O_NOFOLLOW | O_DIRECTORY),
// every symbolic link on the way is read (readlinkat) and looked at (fstatat) and followed
// only under the trust rule below, and what the caller gets is the final directory, held
// open, and the name in it. Whatever is done next (open, the temporary file, the owner and
// mode, the rename) is done through that descriptor, so a link or a directory swapped after
// the walk cannot redirect it.
//
// The trust rule. A link is followed when it belongs to the run's user (the effective user)
// or to root, or when its owner also owns what it leads to: the file, or, for a file not
// there yet, the directory it would be made in (for a link among the directories of the
// path, the directory it leads to). Each link of a chain must pass on its own. Anything else
// is refused with error 5 and a note that names the link, its owner, where it points and
// why it is not followed. So a link gives nobody more than they already have: the operator's
// own links work as ever, and another user's link to a root-only file is not written through.
//
// DOS-style paths (PathStyle::Dos: '\' and '/' separate, names found regardless of case, as
// host/files/dos_path.h says) are matched per component in the directory read through its
// descriptor. A directory holding more than one name that matches a component regardless of
// case is refused (error 5, every name listed), even when one of them matches exactly: a
// planted twin must not win. Names read from a link are taken as they are.
//
// On top of the walk:
// - OpenRegularFile: an existing regular file, looked at before it is opened (a device, FIFO
//   or socket is never opened), opened with O_NONBLOCK | O_NOFOLLOW, confirmed on the
//   descriptor and then made blocking again, unless the caller asks for O_NONBLOCK itself (a
//   file that is only locked). Anything else is "not a regular file: PATH (a FIFO)", error 5.
// - OpenOwnFile: a file of the run's own (a lock file, a log file): created with the mode
//   given, or, where one is there, opened when it is a regular file of the run's user or of
//   root; refused with 5 otherwise, and whenever its own name is a symbolic link (links
//   among the directories follow the walk's rule).
// Every failure is a base::DosResult; nothing here throws.

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/dos_result.h"

namespace host {

// A descriptor that is closed when it goes; a shared one (Share) when its last holder goes.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), shared_(std::move(other.shared_)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Another holder of the same descriptor, without a call: a directory that the walks of a
    // run share, handed to each place found in it.
    FileDescriptor Share() const;
    // The status of what it holds (fstat), taken once for this descriptor and every holder
    // that shares it: a directory's own status is taken once a run, not before every use. 0,
    // or -1 with errno.
    int Status(struct stat& st) const;
    // Hands the descriptor over to the caller, who closes it (the other holders of a shared
    // one then close nothing); this one holds none.
    int Release();
    // Lets go of the descriptor held (closes it, its close's result not wanted, unless another
    // holder shares it) and holds fd.
    void Reset(int fd = -1);

  private:
    // What the holders of a shared descriptor share: it closes the descriptor, and keeps its
    // status once taken.
    struct Closer;
    int fd_ = -1;
    mutable std::shared_ptr<Closer> shared_;  // made by Share, or by Status to keep what it took
};

enum class PathStyle {
    Dos,   // as the operator types it: '\' or '/', names regardless of case
    Host,  // a host path taken as it is (the program's own file, a tool's argument)
};

// Where a walk ended: the final directory held open and the name in it.
struct FilePlace {
    FileDescriptor dir;
    std::string dirPath;   // the directory as reached, links resolved, for messages ("" is .)
    std::string name;      // the name in it, as found there ("." when the path names a directory)
    bool exists = false;   // something stands at name; never a link (links are followed)
    struct stat st {};     // what stands there (fstatat without following), when exists
    bool refused = false;  // the walk failed at a link it does not follow or at twin names
    int error = 0;         // the system's error number where a call of the walk failed
    // A link of another user than the run's or root's led to name: that user owns what stands
    // there or, when nothing does, the directory.
    bool byOthersLink = false;
    // The final name of the path as given is a symbolic link (followed to name).
    bool finalIsLink = false;
    uid_t finalLinkOwner = 0;  // with finalIsLink: the owner of the link at the path's own name

    // The path of the final name, for messages.
    std::string Path() const;
};

// Walks path (error notes read "cannot VERB PATH: ...") to its final directory and name. A
// missing final name is no failure (exists is false); a missing directory of the path is 3.
base::DosResult WalkToPlace(const std::string& path, PathStyle style, const char* verb, FilePlace& place);
// The same walk begun in the directory startFd (shown as startPath in messages) instead of
// the current one, for a file found beside another.
base::DosResult WalkToPlaceFrom(int startFd, const std::string& startPath, const std::string& path,
                                PathStyle style, const char* verb, FilePlace& place);
// The same begun in the directory that start holds (a place's, an open file's), which a walk
// that ends there hands on shared (FileDescriptor::Share) instead of opening it again.
base::DosResult WalkToPlaceFrom(const FileDescriptor& start, const std::string& startPath,
                                const std::string& path, PathStyle style, const char* verb, FilePlace& place);

// While one lives (a run makes one), the walks that begin at the current directory or at the
// root share the directories they reach: each directory of a path is walked to once, held
// open, and listed once when a name in it is matched regardless of case; a later walk of a
// path that shares a beginning with an earlier one starts at the deepest directory reached
// already. No directory is shared that a link of another user led to (each walk checks those
// on its own), and a shared directory stays the one first reached: a directory or a link put
// in its place during the run is never followed from it. A walk that ends in a shared
// directory hands its place the share's descriptor (FileDescriptor::Share), so a later walk of
// a path walked already makes only its look at the final name; a walk of either style that
// comes to a directory another has reached at the same absolute path (links resolved) goes on
// from that one's descriptor, and lists it where it matches a name regardless of case. A name made or removed
// in a shared directory during the run leaves its listing as it was: a name matched regardless of case finds
// what it found before, or, where nothing matched, the name as written.
class SharedWalks {
  public:
    SharedWalks();
    ~SharedWalks();
    SharedWalks(const SharedWalks&) = delete;
    SharedWalks& operator=(const SharedWalks&) = delete;
    // Lists each shared directory anew when a name in it is next matched.
    void ForgetListings();
    // A holder of the directory of this identity that the run's walks have reached and share,
    // or none (nor without a SharedWalks): the repair of an interrupted run goes on from it
    // instead of a walk of its own.
    static FileDescriptor DirectoryOf(dev_t device, ino_t inode);

  private:
    bool owner_ = false;  // the outermost one, which ends the sharing
};

// What a walk finds at a path, for a check before it is stored (the setup's path fields):
// its directory missing, no file there, something that is not a regular file, or, for any
// other outcome (a file there, or a failure the run itself will report), Found.
enum class PathFinding { Found, NoDirectory, NoFile, NotRegularFile };
PathFinding LookAtPath(const std::string& path, PathStyle style);

// "a FIFO", "a directory", ... for a file type that is not a regular file.
const char* FileKindWords(mode_t mode);
// The note "not a regular file: PATH (a FIFO)", error 5.
base::DosResult NotRegularFile(const std::string& path, mode_t mode);

// Opens the regular file at place with these access flags (O_RDONLY, O_RDWR, O_WRONLY |
// O_APPEND ...) as the comment at the top says; a missing one is 2. st gets its status as
// opened.
base::DosResult OpenRegularFile(const FilePlace& place, int accessFlags, const char* verb,
                                FileDescriptor& file, struct stat& st);

// Opens again the regular file at name in the directory dirFd that an earlier walk reached
// (path for messages): looked at first, then opened as OpenRegularFile opens, without a walk.
base::DosResult OpenRegularFileAgain(int dirFd, const std::string& name, const std::string& path,
                                     int accessFlags, const char* verb, FileDescriptor& file,
                                     struct stat& st);

// Whether a file of this owner may be the run's own: the run's user's or root's.
bool TrustedOwner(uid_t owner);
// "name (uid 123)", or "uid 123" where the system has no name for it.
std::string UserWords(uid_t uid);

// How OpenOwnFile went, for a caller that asks: whether this call made the file (O_CREAT |
// O_EXCL | O_NOFOLLOW through the directory's descriptor), the status of that directory, and
// the file's own, seen on its descriptor after the open.
// With directoryOwnerToo, a file of the directory's owner counts as the run's own as well.
// The directory's status is the one its descriptor keeps (FileDescriptor::Status).
struct OwnFileOpen {
    bool directoryOwnerToo = false;
    bool created = false;
    struct stat dir {};
    struct stat file {};
};

// Opens, or creates with mode, the run's own file at path (see the top); accessFlags as
// above, O_CREAT and O_EXCL are added where it is made.
base::DosResult OpenOwnFile(const std::string& path, PathStyle style, int accessFlags, mode_t mode,
                            FileDescriptor& file, OwnFileOpen* how = nullptr);
// The same from a place the caller's walk of path found already: no second walk, unless the
// file is made by someone else between that walk and the create.
base::DosResult OpenOwnFile(FilePlace& walked, const std::string& path, PathStyle style, int accessFlags,
                            mode_t mode, FileDescriptor& file, OwnFileOpen* how = nullptr);

}  // namespace host
