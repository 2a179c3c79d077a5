// SPDX-License-Identifier: MIT
#include "host/files/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "host/files/dos_error.h"
#include "host/files/dos_file.h"
#include "host/files/file_failure.h"
#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr mode_t NewFileMode = 0640;

}  // namespace

base::DosResult AppendFile::Open(const std::string& hostPath) {
    path_ = hostPath;
    FileDescriptor file;
    if (base::DosResult opened =
            OpenOwnFile(hostPath, PathStyle::Host, O_WRONLY | O_APPEND, NewFileMode, file);
        opened.Failed())
        return opened;
    struct stat st;
    if (System().Fstat(file.Get(), &st) != 0) return CallFailure(FileOp::Open, "open", hostPath, errno);
    if (HasNoWriteBits(st.st_mode)) return FileFailure(DosAccessDenied, "open", hostPath, "it is read-only");
    // A second name is a hard link someone made to another file (where the kernel's
    // protected_hardlinks is off): the run would append to that file. Refused as a lock file
    // with a second name is.
    if (st.st_nlink != 1)
        return FileFailure(DosAccessDenied, "open", hostPath,
                           "the log file has " + std::to_string(st.st_nlink) +
                               " names (a hard link to another file); a log file has one name");
    file_ = std::move(file);
    return {};
}

base::DosResult AppendFile::Append(const char* data, size_t size) {
    const IoCount written = WriteAll(file_.Get(), data, size);
    if (written.bytes == size) return {};
    // A write that stops short without an errno is reported as a full disk.
    return CallFailure(FileOp::Write, "write", path_, written.err != 0 ? written.err : ENOSPC);
}

void AppendFile::AppendInHandler(const char* data, size_t size) const {
    (void)WriteAll(file_.Get(), data, size);
}

base::DosResult AppendFile::Close() {
    // Released first, so a failed close is not tried again. Its error counts as a write error,
    // since a delayed write failure may show only here.
    const int fd = file_.Release();
    if (fd >= 0 && System().Close(fd) != 0) return CallFailure(FileOp::Write, "write", path_, errno);
    return {};
}

}  // namespace host
