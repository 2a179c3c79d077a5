// SPDX-License-Identifier: MIT
#include "host/files/dos_error.h"

#include <cerrno>

namespace host {

// Codes with one clear meaning are mapped first, whatever the operation; the rest go by op.
// EINVAL, which has no case here, gives 100 for a read, 101 for a write and 5 for an open.
int DosErrorFromErrno(int err, FileOp op) {
    switch (err) {
        case ENOENT:
            return DosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return DosPathNotFound;
        case EMFILE:
        case ENFILE:
            return DosTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return DosAccessDenied;
        case EXDEV:
            return DosNotSameDevice;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return DosWriteFault;
        case EIO:
            // Every operation but a read gets 101 here, an open too, unlike the fallback below.
            return op == FileOp::Read ? DosReadFault : DosWriteFault;
        default:
            break;
    }
    switch (op) {
        case FileOp::Read:
            return DosReadFault;
        case FileOp::Write:
            return DosWriteFault;
        default:
            return DosAccessDenied;
    }
}

}  // namespace host
