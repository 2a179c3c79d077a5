#pragma once
// SPDX-License-Identifier: MIT
// Kept generations, for an undo. A run that keeps N generations keeps the old file of each output it
// replaces by a hard link beside it (TARGET.keelswap-RANDOM.bak, made by the set's commit:
// host/files/replacement_set.h), and writes a manifest beside the program file
// (PROGRAM.keelswap-RANDOM.gen, mode 0600) that records the run: its sequence number, when it
// ran, how many generations the board keeps, and for each output it replaced the final file, the kept link's
// name, and the device, inode, size, owner, group, mode and SHA-256 of the kept old file and of the new file.
// Only the newest N generations stay; older ones go with their kept links. A run told to keep generations
// that replaced no old file (the board's first) writes a manifest of no output, which records the count
// alone, so that the next runs keep theirs.
//
// The manifest is a text of tab-separated lines (a tab, a line end or a '%' in a field
// written as %09, %0A, %25):
//   keelswap-generation 1
//   sequence N
//   when 2024-05-01T03:00:00Z
//   keep N                       (left out by the first manifests: then unknown, 0)
//   output NAME TARGET KEPT-NAME <kept: device inode size owner group mode sha256>
//          <written: device inode size sha256>
// A manifest is read only when it is a regular file of the run's user or of root.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/dos_result.h"

namespace host {

// What a file was: enough to know it again.
struct FileState {
    uint64_t device = 0, inode = 0, size = 0;
    uid_t owner = 0;
    gid_t group = 0;
    unsigned mode = 0;   // the permission bits
    std::string sha256;  // 64 hexadecimal digits
};

struct KeptOutput {
    std::string name;      // "MESSAGES.RA", for messages
    std::string target;    // the final file, an absolute host path
    std::string keptName;  // the link beside it that keeps the old file
    FileState kept;        // the old file, as kept
    FileState written;     // the new file, as the run put it in place (size and hash)
};

struct Generation {
    std::string manifest;  // the manifest's name beside the program file
    uint64_t sequence = 0;
    std::string when;  // UTC, as "2024-05-01T03:00:00Z"
    int keep = 0;      // how many generations the board keeps, as the run was told
    std::vector<KeptOutput> outputs;
};

// The state of the regular file name in the directory dirFd, not following a link, its bytes
// hashed (and, with bytes, handed over). shownPath names it in a failure.
base::DosResult StateOf(int dirFd, const std::string& name, const std::string& shownPath, FileState& state,
                        std::vector<uint8_t>* bytes = nullptr);

// Writes the manifest of generation (its sequence, time and keep are given here) beside the
// program file, then removes all but the newest keep generations.
base::DosResult KeepGeneration(const std::string& programPath, Generation& generation, int keep);

// The kept generations beside the program file, oldest first. A manifest that is not the
// run's own, or that cannot be read, is a failure that names it. The directory is listed now,
// or, with AsTheRunListed, as the run's walks listed it (host::DirectoryNames): for a look
// before the run has kept anything.
enum class Listing { Now, AsTheRunListed };
base::DosResult ListGenerations(const std::string& programPath, std::vector<Generation>& found,
                                Listing listing = Listing::Now);

// Checks, changing nothing, that every output of generation is still the file that its run
// wrote (size and hash) and every kept file the one recorded (a regular file, inode, owner
// and hash): otherwise error 65 naming the file and what differs. keptBytes gets each kept
// file's bytes, read where they were hashed.
base::DosResult CheckGeneration(const Generation& generation, std::vector<std::vector<uint8_t>>& keptBytes);

// Removes generation: its kept links, where they still are the kept files, and its manifest.
void RemoveGeneration(const std::string& programPath, const Generation& generation);

}  // namespace host
