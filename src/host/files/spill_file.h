#pragma once
// SPDX-License-Identifier: MIT
// An unnamed file in /tmp for what a pass sets aside when it grows with the areas (the
// warnings' tag keys beyond the ones held in memory). Made with O_TMPFILE and mode 0600 in the
// directory that the trusted walk of "/tmp/" reaches: it never has a name, so no other user
// can open, replace or remove it, and it goes when the run closes it or ends. The fixed
// place is the system's own; an environment variable does not move it.
//
// A file that cannot be made, or a write that fails, is no failure of the run: the caller
// keeps the bytes in memory instead. A read of what was written that fails is one.

#include <cstddef>
#include <cstdint>

#include "base/dos_result.h"
#include "host/files/trusted_walk.h"

namespace host {

class SpillFile {
  public:
    // Makes the file; false where it cannot be made (no /tmp, a file system without unnamed
    // files, no descriptor left).
    bool Open();
    bool IsOpen() const { return fd_.Valid(); }
    // Writes size bytes at the end; false when they did not all go (what part of them went is
    // not counted): the caller then appends no more.
    bool Append(const void* data, size_t size);
    // Reads size bytes from offset, all of which were written before.
    base::DosResult ReadAt(uint64_t offset, void* data, size_t size) const;
    uint64_t Size() const { return size_; }

  private:
    FileDescriptor fd_;
    uint64_t size_ = 0;
};

}  // namespace host
