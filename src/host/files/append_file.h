#pragma once
// SPDX-License-Identifier: MIT
// A file that a run appends to and nobody else may turn against it: the log file. It is
// opened through directory descriptors, one component at a time, so that no name can be
// swapped between a check and the use:
// - a directory component that is a symbolic link is followed only when the link belongs to
//   the run's user or to root; any other link stops the open;
// - the last component is never followed (O_NOFOLLOW): a link there is refused;
// - only a regular file is taken (opened with O_NONBLOCK, so a FIFO cannot hold the run,
//   then confirmed with fstat on the descriptor), and only one owned by the run's user or by
//   root, with a write permission bit (the DOS read-only rule);
// - a new file is made with mode 0640 (O_CREAT|O_EXCL, then fchmod past the umask).
// The open, the writes and the close go through System(); a file that was renamed away
// (logrotate) is made anew by the next open.

#include <cstddef>
#include <string>

#include "base/dos_result.h"

namespace host {

class AppendFile {
  public:
    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // Opens or makes hostPath (a host path: "/" alone separates) for appending.
    base::DosResult Open(const std::string& hostPath);
    base::DosResult Append(const char* data, size_t size);
    base::DosResult Close();
    bool IsOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace host
