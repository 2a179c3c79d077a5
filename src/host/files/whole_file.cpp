// SPDX-License-Identifier: MIT
#include "host/files/whole_file.h"

#include <fcntl.h>

#include <cerrno>

#include "host/files/file_failure.h"
#include "host/files/trusted_walk.h"
#include "host/system/io_loops.h"

namespace host {

base::DosResult ReadWholeHostFile(const std::string& hostPath, std::vector<uint8_t>& bytes, struct stat& st) {
    FilePlace place;
    FileDescriptor fd;
    if (base::DosResult walked = WalkToPlace(hostPath, PathStyle::Host, "read", place); walked.Failed())
        return walked;
    if (base::DosResult opened = OpenRegularFile(place, O_RDONLY, "read", fd, st); opened.Failed())
        return opened;
    bytes.resize(static_cast<size_t>(st.st_size));
    const IoCount got = ReadAtLeast(fd.Get(), bytes.data(), bytes.size(), bytes.size());
    if (got.bytes != bytes.size())
        return CallFailure(FileOp::Read, "read", place.Path(), got.err != 0 ? got.err : EIO);
    return {};
}

}  // namespace host
