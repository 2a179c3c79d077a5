// SPDX-License-Identifier: MIT
#include "host/files/whole_file.h"

#include <fcntl.h>

#include <cerrno>

#include "host/files/file_failure.h"
#include "host/files/trusted_walk.h"
#include "host/system/io_loops.h"

namespace host {

// Walks to the file, opens it and reads it in one go, narrowing the fault at each stage so the
// caller can tell a refusal or a wrong file type from other failures.
base::DosResult ReadWholeHostFile(const std::string& hostPath, std::vector<uint8_t>& bytes, struct stat& st,
                                  WholeFileFault* fault) {
    WholeFileFault ignored;
    WholeFileFault& why = fault != nullptr ? *fault : ignored;
    // Set before the first call, so an early return that recognizes nothing more specific still
    // reports a fault.
    why = WholeFileFault::Other;
    FilePlace place;
    FileDescriptor fd;
    if (base::DosResult walked = WalkToPlace(hostPath, PathStyle::Host, "read", place); walked.Failed()) {
        if (place.refused) why = WholeFileFault::Refused;
        return walked;
    }
    // Cleared so that a zero st_mode after a failed open means no status was filled in.
    st = {};
    if (base::DosResult opened = OpenRegularFile(place, O_RDONLY, "read", fd, st); opened.Failed()) {
        // As the walk looked at it, or as it was found once opened (put there since).
        const bool notRegular =
            (place.exists && !S_ISREG(place.st.st_mode)) || (st.st_mode != 0 && !S_ISREG(st.st_mode));
        if (notRegular) why = WholeFileFault::NotRegularFile;
        return opened;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    const IoCount got = ReadAtLeast(fd.Get(), bytes.data(), bytes.size(), bytes.size());
    // A file that shrank after its status was taken ends short with no errno, so EIO stands in.
    if (got.bytes != bytes.size())
        return CallFailure(FileOp::Read, "read", place.Path(), got.err != 0 ? got.err : EIO);
    why = WholeFileFault::None;
    return {};
}

}  // namespace host
