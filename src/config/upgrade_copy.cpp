// SPDX-License-Identifier: MIT
#include "config/upgrade_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/run_stop.h"
#include "config/config_block.h"
#include "config/config_marker.h"
#include "config/save_config.h"
#include "config/shipped_config.h"
#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"
#include "host/files/whole_file.h"

namespace config {
namespace {

// Exit code of a file that cannot be read (sysexits.h), and of one that cannot be written.
constexpr int ExitNoInput = base::ExitNoInput, ExitCannotWrite = 73;

// One ReadWholeHostFile call fills both fields, so the device, inode, link count, owner and mode
// that UpgradeCopy checks belong to the very bytes it copies from.
struct ReadFile {
    std::vector<uint8_t> bytes;
    struct stat st {};
};

// The whole regular file at the host path, read through the trusted walk, and its status as
// opened.
std::optional<UpgradeFailure> ReadWhole(const std::string& path, ReadFile& file) {
    // Only a refused access keeps its own code. Any other read failure becomes ExitNoInput, and
    // the note of the read becomes the message.
    if (base::DosResult read = host::ReadWholeHostFile(path, file.bytes, file.st); read.Failed())
        return UpgradeFailure{read.code == host::DosAccessDenied ? read.code : ExitNoInput, read.note};
    return std::nullopt;
}

// An inode number is unique only within its device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the settings follow the marker in a program file's bytes; nothing for a file that is
// not an ELF program or holds no block.
std::optional<size_t> SettingsOf(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t Elf[] = {0x7f, 'E', 'L', 'F'};
    // The size is tested first, so that a file shorter than four bytes is not read past its end.
    if (bytes.size() < sizeof Elf || !std::equal(Elf, Elf + sizeof Elf, bytes.begin())) return std::nullopt;
    return FindSettingsBlock(bytes.data(), bytes.size(), ShippedConfigBlock().ConfigMarker.text, SavedSize);
}

}  // namespace

// Everything up to BeginHostPath works on bytes in memory, so a refusal before it leaves the disk
// alone. An empty result means that the new copy is in place.
std::optional<UpgradeFailure> UpgradeCopy(const std::string& copyPath, const std::string& installedPath) {
    ReadFile installed, copy;
    if (auto failed = ReadWhole(installedPath, installed)) {
        failed->message = "the installed program: " + failed->message;
        return failed;
    }
    if (auto failed = ReadWhole(copyPath, copy)) return failed;
    const std::string shown = host::ShownPath(copyPath);
    // Tested before the link count, so that the installed program reached through a second hard
    // link is reported as itself and not as a file with 2 links.
    if (SameFile(copy.st, installed.st)) {
        return UpgradeFailure{host::DosAccessDenied, shown + " is the installed program " +
                                                         host::ShownPath(installedPath) +
                                                         " itself; name a board's own copy"};
    }
    // A replacement changes one directory entry, and another name would go on leading to the old
    // inode. A count of 0, when the name was removed after the open, is refused too.
    if (copy.st.st_nlink != 1) {
        return UpgradeFailure{host::DosAccessDenied,
                              shown + " has " + std::to_string(copy.st.st_nlink) +
                                  " links; a copy to upgrade has one name only, so that no other name "
                                  "keeps the old program; nothing changed"};
    }
    const std::optional<size_t> from = SettingsOf(copy.bytes);
    if (!from) {
        return UpgradeFailure{NoBlockExitCode,
                              "no settings block in " + shown + ": it is not a keelswap program file"};
    }
    const std::optional<size_t> to = SettingsOf(installed.bytes);
    if (!to) {
        return UpgradeFailure{NoBlockExitCode, "no settings block in the installed program " +
                                                   host::ShownPath(installedPath) +
                                                   ": it is not a keelswap program file"};
    }
    // The result has the installed program's size and code. The two offsets may differ: with from
    // 5000 and to 7000, bytes 5000 to 6239 of the copy land on 7000 to 8239.
    std::vector<uint8_t> upgraded = installed.bytes;
    std::copy_n(copy.bytes.begin() + static_cast<long>(*from), SavedSize,
                upgraded.begin() + static_cast<long>(*to));

    host::ReplacingFile replacement;
    if (base::DosResult begun = replacement.BeginHostPath(copyPath); begun.Failed())
        return UpgradeFailure{begun.code == host::DosAccessDenied ? begun.code : ExitCannotWrite, begun.note};
    // The path was looked up again for the replacement and may lead to another file by now.
    // Without this test the settings of the file read earlier would overwrite that newer one.
    if (!SameFile(replacement.Place().st, copy.st)) {
        replacement.Abort();
        return UpgradeFailure{base::ExitTryAgain, shown +
                                                      " was replaced by another program while it was read; "
                                                      "nothing changed; run the upgrade again"};
    }
    // The status is the copy's, not the installed program's. The mask also drops the sticky bit:
    // 04755 becomes 0755.
    replacement.GiveOwnerAndMode(copy.st.st_uid, copy.st.st_gid, copy.st.st_mode & 0777);
    base::DosResult done = replacement.Write(upgraded.data(), upgraded.size());
    // Commit runs only after a complete write, and done then holds the first failure of the two
    // steps.
    if (!done.Failed()) done = replacement.Commit();
    if (done.Failed()) return UpgradeFailure{ExitCannotWrite, done.note};
    return std::nullopt;
}

}  // namespace config
