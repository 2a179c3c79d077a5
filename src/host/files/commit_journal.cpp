// SPDX-License-Identifier: MIT
#include "host/files/commit_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "host/files/file_failure.h"
#include "host/files/replacing_file.h"
#include "host/files/trusted_walk.h"
#include "host/system/io_loops.h"
#include "host/system/process_attributes.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// Records a set of file replacements as text, so that a later run can undo one that stopped
// halfway. WriteJournal stores the entries through Text and Word. LookForJournal accepts the file
// only after checks on its kind, owner, names and mode, then has Parse rebuild the entries, and
// FoundJournal carries these to RepairFromJournal. The repair trusts recorded device and inode
// numbers over names: it puts an old file back or removes a new one only where the numbers still
// match, and calls RemoveJournal last.
constexpr const char* Heading = "keelswap commit journal 1";
// A journal is a few lines per output; anything larger is not one.
constexpr size_t MostBytes = 1 << 20;

// A name or path as one word: bytes other than letters, digits and "./_~" as %HH, the empty
// text as "-".
std::string Word(const std::string& text) {
    if (text.empty()) return "-";
    std::string word;
    // The byte is taken unsigned so that one above 7F prints as two digits: C3 becomes "%C3",
    // which with its closing zero just fills hex. A name that is itself "-" becomes "%2D" and so
    // cannot be mistaken for the empty text.
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '/' || c == '_' || c == '~';
        if (plain) {
            word += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            word += hex;
        }
    }
    return word;
}

// Capitals only, as Word writes them; -1 marks anything else.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes Word. For "a%20b" the loop copies "a", reads 2 and 0 as 32, a space, skips both digits
// and goes on at "b". False leaves text partly filled.
bool FromWord(const std::string& word, std::string& text) {
    text.clear();
    if (word == "-") return true;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            text += word[i];
            continue;
        }
        if (i + 2 >= word.size()) return false;
        const int high = HexDigit(word[i + 1]), low = HexDigit(word[i + 2]);
        if (high < 0 || low < 0) return false;
        text += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // An empty word is refused because only "-" stands for the empty text. A zero byte would cut
    // the name short once it is passed on as a C string.
    return !text.empty() && text.find('\0') == std::string::npos;
}

// Digits alone are taken. Reading straight into an unsigned number from a stream would also accept
// "-1" and wrap it round, which is why Parse fetches these fields as strings first.
bool Number(const std::string& word, unsigned long long& n) {
    if (word.empty() || word.size() > 20) return false;
    n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

// The order of the eleven words on an entry line must stay the one Parse reads. The closing "end"
// line is what shows that a journal was written whole.
std::string Text(const std::vector<JournalEntry>& entries) {
    std::string text = std::string(Heading) + "\n";
    for (const JournalEntry& e : entries) {
        text += "entry " + Word(e.directory) + " " + std::to_string(e.dirDevice) + " " +
                std::to_string(e.dirInode) + " " + Word(e.target) + " " + Word(e.oldLink) + " " +
                Word(e.keptLink) + " " + std::to_string(e.oldDevice) + " " + std::to_string(e.oldInode) +
                " " + std::to_string(e.newDevice) + " " + std::to_string(e.newInode) + "\n";
    }
    return text + "end\n";
}

// The entries of a journal's text; false where it is not one.
bool Parse(const std::string& text, std::vector<JournalEntry>& entries) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != Heading) return false;
    bool ended = false;
    while (std::getline(lines, line)) {
        // Nothing may follow "end", not even an empty line.
        if (ended) return false;
        if (line == "end") {
            ended = true;
            continue;
        }
        std::istringstream words(line);
        std::string kind, dir, target, oldLink, keptLink, n[6];
        words >> kind >> dir >> n[0] >> n[1] >> target >> oldLink >> keptLink >> n[2] >> n[3] >> n[4] >> n[5];
        std::string extra;
        // A missing word leaves the stream failed, and a twelfth one makes the last read succeed;
        // both refuse the whole journal. Reaching the end of the line on the last word is not a
        // failure.
        if (kind != "entry" || !words || (words >> extra)) return false;
        JournalEntry e;
        unsigned long long v[6];
        for (int i = 0; i < 6; ++i)
            if (!Number(n[i], v[i])) return false;
        // Directory and target must be given, while either link name may be empty. The three names
        // are used relative to the directory's descriptor, so a slash in one would lead to another
        // directory.
        if (!FromWord(dir, e.directory) || e.directory.empty() || !FromWord(target, e.target) ||
            e.target.empty() || e.target.find('/') != std::string::npos || !FromWord(oldLink, e.oldLink) ||
            !FromWord(keptLink, e.keptLink) || e.oldLink.find('/') != std::string::npos ||
            e.keptLink.find('/') != std::string::npos)
            return false;
        e.dirDevice = static_cast<dev_t>(v[0]);
        e.dirInode = static_cast<ino_t>(v[1]);
        e.oldDevice = static_cast<dev_t>(v[2]);
        e.oldInode = static_cast<ino_t>(v[3]);
        e.newDevice = static_cast<dev_t>(v[4]);
        e.newInode = static_cast<ino_t>(v[5]);
        entries.push_back(std::move(e));
    }
    return ended;
}

// An inode number is unique only within its device, so both have to match.
bool Is(const struct stat& st, dev_t device, ino_t inode) {
    return st.st_dev == device && st.st_ino == inode;
}

// The refusal of a journal that this run may not act on.
base::DosResult Refused(const std::string& journalPath, const std::string& what, uid_t owner) {
    // The owner decides the advice: the run's own user has to clear the journal by hand, since the
    // next look would refuse it again, while another user's journal is left to that user.
    const bool own = owner == EffectiveUser();
    return FileFailureText(
        DosAccessDenied,
        "the commit journal " + ShownPath(journalPath) + " of an interrupted run " + what +
            "; it belongs to " + UserWords(owner) +
            (own ? ", and no run acts on it: check the outputs it names and remove it by hand"
                 : ": only that user's next run puts that run's set back") +
            "; nothing was done");
}

}  // namespace

std::string JournalPath(const std::string& programHostPath) {
    return programHostPath + ".journal";
}

base::DosResult WriteJournal(const std::string& journalPath, const std::vector<JournalEntry>& entries) {
    ReplacingFile file;
    if (base::DosResult begun = file.BeginHostPath(journalPath); begun.Failed()) return begun;
    // LookForJournal refuses any owner but the effective user and any mode but 0600, so both are
    // set here.
    file.GiveOwnerAndMode(EffectiveUser(), EffectiveGroup(), 0600);
    const std::string text = Text(entries);
    if (base::DosResult written = file.Write(text.data(), text.size()); written.Failed()) return written;
    return file.Commit();
}

// Does nothing, and reports nothing, unless the path leads to a regular file of the run's own
// user.
void RemoveJournal(const std::string& journalPath) {
    FilePlace place;
    if (WalkToPlace(journalPath, PathStyle::Host, "remove", place).Failed() || !place.exists) return;
    if (place.finalIsLink || !S_ISREG(place.st.st_mode) || place.st.st_uid != EffectiveUser()) return;
    System().Unlinkat(place.dir.Get(), place.name.c_str(), 0);
}

// Gives one of three results: present is false when nothing is there; present with refused failed
// means the journal may not be acted on; present alone means entries is filled. A path that cannot
// be walked counts as present, so it is not mistaken for a missing journal.
FoundJournal LookForJournal(const std::string& journalPath) {
    FoundJournal found;
    FilePlace place;
    if (base::DosResult walked = WalkToPlace(journalPath, PathStyle::Host, "read", place); walked.Failed()) {
        found.present = true;
        found.refused = walked;
        return found;
    }
    // A link that leads nowhere has exists false too, but it goes on to be refused below.
    if (!place.exists && !place.finalIsLink) {
        found.place = std::move(place);
        return found;
    }
    found.present = true;
    const struct stat& st = place.st;
    // The status is filled only for a file that exists; the 0 is never reported, because a link is
    // refused with its own owner.
    const uid_t owner = place.exists ? st.st_uid : 0;
    if (place.finalIsLink) {
        found.refused = Refused(journalPath, "is a symbolic link", place.finalLinkOwner);
        return found;
    }
    if (!S_ISREG(st.st_mode)) {
        found.refused = Refused(
            journalPath, std::string("is not a regular file (") + FileKindWords(st.st_mode) + ")", owner);
    } else if (owner != EffectiveUser()) {
        found.refused = Refused(journalPath, "is not this run's user's", owner);
    } else if (st.st_nlink != 1) {
        found.refused = Refused(journalPath,
                                "has " + std::to_string(st.st_nlink) + " names (hard links), not one", owner);
    } else if ((st.st_mode & 07777) != 0600) {
        // The mask keeps the set-id and sticky bits, so 04600 is refused as well and shown as
        // "4600".
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        found.refused = Refused(journalPath, std::string("has mode ") + mode + ", not 0600", owner);
    }
    if (found.refused.Failed()) return found;
    FileDescriptor file;
    struct stat opened;
    if (base::DosResult open = OpenRegularFile(place, O_RDONLY, "read", file, opened); open.Failed()) {
        found.refused = open;
        return found;
    }
    // One byte more than the limit is asked for, so that an oversized file shows by its length
    // instead of being cut to fit.
    std::string text(MostBytes + 1, '\0');
    const IoCount got = ReadAtLeast(file.Get(), text.data(), text.size(), text.size());
    text.resize(got.bytes);
    // The checks above were made on the walk's status, so the opened file must be that same one.
    // Parse adds entries as it goes, hence the clearing after a failure.
    if (!Is(opened, st.st_dev, st.st_ino) || got.err != 0 || text.size() > MostBytes ||
        !Parse(text, found.entries)) {
        found.entries.clear();
        found.refused = Refused(journalPath, "cannot be read as a journal", owner);
    }
    return found;
}

// Looks at entries alone, so the caller must deal with journal.refused first: a refused journal
// has none and would go straight to removal. An early return on a failed call keeps the journal
// for another try, and entries already put back are then recognised by their old identity and left
// in place.
base::DosResult RepairFromJournal(const std::string& journalPath, const FoundJournal& journal,
                                  std::vector<std::string>& notes) {
    const auto failed = [](const std::string& path, int err) {
        return CallFailure(FileOp::Other, "put back", path, err);
    };
    for (const JournalEntry& e : journal.entries) {
        const std::string targetPath = e.directory + "/" + e.target;
        const std::string leftAlone = "an earlier run was interrupted between its renames; " +
                                      ShownPath(targetPath) + " is left as it is: ";
        // The directory of the recorded identity that the run has reached already, or else the
        // one the recorded path leads to, walked to again, and only where it is the one
        // recorded; the target itself, not a link there.
        FilePlace place;
        place.dir = SharedWalks::DirectoryOf(e.dirDevice, e.dirInode);
        struct stat dirSt;
        if (!place.dir.Valid() &&
            (WalkToPlace(targetPath, PathStyle::Host, "put back", place).Failed() ||
             place.dir.Status(dirSt) != 0 || !Is(dirSt, e.dirDevice, e.dirInode) || place.name != e.target)) {
            notes.push_back(leftAlone + "its directory is not the one that run's journal recorded");
            continue;
        }
        const int dir = place.dir.Get();
        struct stat now;
        const bool targetThere = System().Fstatat(dir, e.target.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        // A directory taken from SharedWalks comes without a look at the target, so a link there
        // is caught here.
        if (targetThere && S_ISLNK(now.st_mode)) {
            notes.push_back(leftAlone + "its directory is not the one that run's journal recorded");
            continue;
        }
        // With old inode 50 and new inode 70 on one device, a target of 70 beside an oldLink of 50
        // means the rename happened and is reversed; a target of 50 means it never did. When the
        // target is missing, both flags are false.
        const bool targetNew = targetThere && S_ISREG(now.st_mode) && Is(now, e.newDevice, e.newInode);
        const bool targetOld = targetThere && S_ISREG(now.st_mode) && Is(now, e.oldDevice, e.oldInode);
        // A link name counts only while it still names the recorded old file; an empty name never
        // does.
        const auto ours = [&](const std::string& link) {
            struct stat st;
            return !link.empty() && System().Fstatat(dir, link.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(st.st_mode) && Is(st, e.oldDevice, e.oldInode);
        };
        bool putBack = false;
        if (ours(e.oldLink)) {
            if (targetNew) {
                if (System().Renameat(dir, e.oldLink.c_str(), dir, e.target.c_str()) != 0)
                    return failed(targetPath, errno);
                putBack = true;
            } else if (targetOld) {
                // Not renamed yet: the old file is still in place.
                System().Unlinkat(dir, e.oldLink.c_str(), 0);
            } else {
                notes.push_back(leftAlone +
                                "it is neither the old nor the new file of that run, and the old file "
                                "stays as " +
                                ShownPath(e.directory + "/" + e.oldLink));
            }
        } else if (e.oldLink.empty() && targetNew) {
            // A new output where there was none before.
            if (System().Unlinkat(dir, e.target.c_str(), 0) != 0) return failed(targetPath, errno);
            putBack = true;
        }
        if (ours(e.keptLink)) System().Unlinkat(dir, e.keptLink.c_str(), 0);
        if (putBack) {
            // Flushes the directory so that the restored name reaches the disk before the journal
            // is removed. A failure here does not stop the repair.
            const int fd = System().Openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
            if (fd >= 0) {
                (void)System().Fsync(fd);
                System().Close(fd);
            }
            notes.push_back("an earlier run was interrupted between its renames; " + ShownPath(targetPath) +
                            " is put back as it was before that run");
        }
    }
    // Also reached when entries were left alone, so the notes are what tells the caller about
    // those.
    RemoveJournal(journalPath);
    return {};
}

}  // namespace host
