#pragma once
// SPDX-License-Identifier: MIT
// A file that a run appends to and nobody else may turn against it: the log file. It is the
// run's own file, opened through the trusted walk (host/files/trusted_walk.h, OpenOwnFile):
// no link is followed that another user could have planted, only a regular file of the
// run's user or root is taken (a device or FIFO is never opened), and a new one is made with
// mode 0640 whatever the umask. A file without a write permission bit is refused as
// read-only, for root too (the DOS read-only rule), and so is a file with a second name (a
// hard link to another file). A file that was renamed away (logrotate) is made anew by the
// next open.

#include <cstddef>
#include <string>

#include "base/dos_result.h"
#include "host/files/trusted_walk.h"

namespace host {

class AppendFile {
  public:
    // Opens or makes hostPath (a host path: "/" alone separates) for appending.
    base::DosResult Open(const std::string& hostPath);
    base::DosResult Append(const char* data, size_t size);
    base::DosResult Close();
    bool IsOpen() const { return file_.Valid(); }
    // From a signal handler: appends what it can, async-signal-safe, with no report.
    void AppendInHandler(const char* data, size_t size) const;

  private:
    FileDescriptor file_;
    std::string path_;
};

}  // namespace host
