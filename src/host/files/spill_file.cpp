// SPDX-License-Identifier: MIT
#include "host/files/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/files/file_failure.h"
#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

constexpr const char* SpillDirectory = "/tmp/";

}  // namespace

bool SpillFile::Open() {
    FilePlace place;
    if (WalkToPlace(SpillDirectory, PathStyle::Host, "open", place).Failed() || !place.exists ||
        !S_ISDIR(place.st.st_mode))
        return false;
    const int fd = System().Openat(place.dir.Get(), place.name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    fd_.Reset(fd);
    size_ = 0;
    return true;
}

bool SpillFile::Append(const void* data, size_t size) {
    if (WriteAll(fd_.Get(), data, size).bytes != size) return false;
    size_ += size;
    return true;
}

base::DosResult SpillFile::ReadAt(uint64_t offset, void* data, size_t size) const {
    auto* bytes = static_cast<uint8_t*>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd_.Get(), bytes + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            return FileFailureText(DosErrorFromErrno(err, FileOp::Read),
                                   "cannot read the run's unnamed file in /tmp: " + ErrnoReason(err));
        }
        got += static_cast<size_t>(n);
    }
    return {};
}

}  // namespace host
