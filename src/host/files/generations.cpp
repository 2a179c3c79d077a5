// SPDX-License-Identifier: MIT
#include "host/files/generations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <sstream>

#include "base/sha256.h"
#include "host/files/directory_names.h"
#include "host/files/dos_error.h"
#include "host/files/file_failure.h"
#include "host/files/temp_names.h"
#include "host/files/trusted_walk.h"
#include "host/system/clock.h"
#include "host/system/io_loops.h"
#include "host/system/system_calls.h"

namespace host {
namespace {

// The status of the program's directory as its descriptor keeps it, by which the directory's
// longest name is asked once (host/files/temp_names.h); nullptr where it cannot be had.
const struct stat* DirectorySeen(const FilePlace& program, struct stat& st) {
    // The pointer returned is the caller's own st, so that variable must live as long as the name
    // test or name maker that is given it.
    return program.dir.Status(st) == 0 ? &st : nullptr;
}

// Both WriteManifest, which makes names of this kind, and ListGenerations, which picks them out of
// the directory, depend on it; with another value the manifests already on disk would no longer be
// found.
constexpr std::string_view ManifestKind = "gen";
constexpr std::string_view FormatLine = "keelswap-generation 1";
// Exit code of an undo refused because a file is not what the generation recorded.
constexpr int NotAsRecorded = 65;

// A raw tab or line end inside a name would split a manifest line in the wrong place. The '%' is
// escaped too, so that a name that really contains "%09" is written "%2509" and comes back
// unchanged.
std::string Escaped(std::string_view field) {
    std::string out;
    for (char c : field) {
        if (c == '%') {
            out += "%25";
        } else if (c == '\t') {
            out += "%09";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%') {
            // At the end of the field substr gives a shorter or empty code, which matches none of
            // the three; a '%' without a known code is then kept as it stands.
            const std::string_view code = field.substr(i + 1, 2);
            const char c = code == "25" ? '%' : code == "09" ? '\t' : code == "0A" ? '\n' : '\0';
            if (c != '\0') {
                out += c;
                // Two steps here and one from the loop pass the three characters of the escape.
                i += 2;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The loop runs one past the end so that the last field, which no tab follows, is pushed as
    // well. An empty line thus gives one empty field, and ParseManifest may look at f[0] without a
    // test. Fields are split before they are unescaped, so an escaped tab never divides one.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            fields.push_back(Unescaped(std::string_view(line).substr(start, i - start)));
            start = i + 1;
        }
    }
    return fields;
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value, int base = 10) {
    // The whole text must be the number: "12x", an empty field and a value too large for the type
    // all fail. The value may have been changed by then ("12x" leaves 12), so it counts only when
    // this returns true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// With full this gives seven fields, otherwise four, in the order in which ParseState takes them.
// The mode is written in octal, 0644 as "644", and read back in base 8.
std::string StateFields(const FileState& s, bool full) {
    std::ostringstream out;
    out << s.device << '\t' << s.inode << '\t' << s.size << '\t';
    if (full) out << s.owner << '\t' << s.group << '\t' << std::oct << s.mode << std::dec << '\t';
    out << s.sha256;
    return out.str();
}

bool ParseState(const std::vector<std::string>& f, size_t at, bool full, FileState& s) {
    if (f.size() < at + (full ? 7 : 4)) return false;
    bool ok =
        ParseNumber(f[at], s.device) && ParseNumber(f[at + 1], s.inode) && ParseNumber(f[at + 2], s.size);
    if (full) {
        ok = ok && ParseNumber(f[at + 3], s.owner) && ParseNumber(f[at + 4], s.group) &&
             ParseNumber(f[at + 5], s.mode, 8);
        // Owner, group and mode push the hash three places on. For the kept file, at 4, it is
        // f[10]; for the written one, at 11 and without these three, it is f[14].
        at += 3;
    }
    s.sha256 = f[at + 3];
    return ok && s.sha256.size() == 64;
}

// The order of the fields on an output line is fixed by the positions ParseManifest uses: names in
// 1 to 3, the kept state from 4, the written state from 11.
std::string ManifestText(const Generation& g) {
    std::string text = std::string(FormatLine) + "\nsequence\t" + std::to_string(g.sequence) + "\nwhen\t" +
                       Escaped(g.when) + "\nkeep\t" + std::to_string(g.keep) + "\n";
    for (const KeptOutput& o : g.outputs) {
        text += "output\t" + Escaped(o.name) + "\t" + Escaped(o.target) + "\t" + Escaped(o.keptName) + "\t" +
                StateFields(o.kept, true) + "\t" + StateFields(o.written, false) + "\n";
    }
    return text;
}

// Outputs are appended and a missing keep line leaves the field alone, so g has to come in freshly
// cleared, as ReadManifest hands it over. An unknown line, or a known one with another number of
// fields, fails the whole manifest.
bool ParseManifest(const std::string& text, Generation& g) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != FormatLine) return false;
    bool sequence = false;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "sequence" && f.size() == 2) {
            sequence = ParseNumber(f[1], g.sequence);
        } else if (f[0] == "when" && f.size() == 2) {
            g.when = f[1];
        } else if (f[0] == "keep" && f.size() == 2) {
            // As a recorded count below 1 is refused, a keep of 0 after parsing can only mean that
            // there was no such line.
            if (!ParseNumber(f[1], g.keep) || g.keep < 1) return false;
        } else if (f[0] == "output" && f.size() == 15) {
            KeptOutput o{f[1], f[2], f[3], {}, {}};
            if (!ParseState(f, 4, true, o.kept) || !ParseState(f, 11, false, o.written)) return false;
            g.outputs.push_back(std::move(o));
        } else {
            return false;
        }
    }
    // A sequence is required, since the order of the generations rests on it. A manifest without
    // outputs passes only if it records a count, as otherwise it would say nothing.
    return sequence && (!g.outputs.empty() || g.keep > 0);
}

// The program file's directory, held open, and the program's name in it.
base::DosResult ProgramPlace(const std::string& programPath, FilePlace& place) {
    return WalkToPlace(programPath, PathStyle::Host, "keep generations beside", place);
}

std::string PathIn(const FilePlace& place, const std::string& name) {
    // An empty dirPath stands for the current directory; without the "." the name would end up
    // under the root.
    return ShownPath((place.dirPath.empty() ? "." : place.dirPath) + "/" + name);
}

base::DosResult ReadManifest(const FilePlace& program, const std::string& name, Generation& g) {
    const std::string shown = PathIn(program, name);
    FilePlace place;
    if (base::DosResult walked = WalkToPlace(shown, PathStyle::Host, "read", place); walked.Failed())
        return walked;
    FileDescriptor file;
    struct stat st;
    if (base::DosResult opened = OpenRegularFile(place, O_RDONLY, "read", file, st); opened.Failed())
        return opened;
    // The contents decide which files RemoveGeneration unlinks and what an undo compares, so the
    // owner is checked before a byte is parsed.
    if (!TrustedOwner(st.st_uid))
        return FileFailure(
            NotAsRecorded, "read", shown,
            "the manifest belongs to " + UserWords(st.st_uid) + ", neither the run's user nor root");
    std::string text(static_cast<size_t>(st.st_size), '\0');
    const IoCount got = ReadAtLeast(file.Get(), text.data(), text.size(), text.size());
    // A file that ends before the size seen at opening sets no errno, and is reported as EIO.
    if (got.bytes != text.size())
        return FileFailureErrno(DosReadFault, "read", shown, got.err ? got.err : EIO);
    g = {};
    g.manifest = name;
    if (!ParseManifest(text, g))
        return FileFailure(NotAsRecorded, "read", shown, "not a manifest of kept files");
    return {};
}

std::string Now() {
    const time_t now = ::time(nullptr);
    struct tm utc {};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Sets g.manifest only once the text is written and synced, so a failure leaves no name in g that
// a later removal could act on.
base::DosResult WriteManifest(const FilePlace& program, Generation& g) {
    const int dir = program.dir.Get();
    const std::string text = ManifestText(g);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name;
        struct stat dirSt;
        if (base::DosResult named =
                SiblingName(dir, program.name, ManifestKind, name, DirectorySeen(program, dirSt));
            named.Failed())
            return named;
        // O_EXCL makes the creation fail if the name was taken since SiblingName chose it; the
        // loop then asks for another name, up to 100 times, and no existing file is overwritten.
        const int fd =
            System().Openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        const std::string shown = PathIn(program, name);
        if (fd < 0) return CallFailure(FileOp::Create, "create", shown, errno);
        FileDescriptor file(fd);
        const IoCount put = WriteAll(fd, text.data(), text.size());
        if (put.bytes != text.size() || System().Fsync(fd) != 0) {
            // Taken before the close and the unlink, either of which may change errno. The
            // half-written manifest has to go, because ListGenerations fails as a whole on one it
            // cannot parse.
            const int err = put.err != 0 ? put.err : errno;
            file.Reset();
            (void)System().Unlinkat(dir, name.c_str(), 0);
            return CallFailure(FileOp::Write, "write", shown, err != 0 ? err : ENOSPC);
        }
        g.manifest = name;
        return {};
    }
    return FileFailure(DosAccessDenied, "create", program.Path(), "no free name for a manifest");
}

std::string Differs(const KeptOutput& o, const std::string& what) {
    return o.name + " (" + o.target + ") " + what;
}

}  // namespace

base::DosResult StateOf(int dirFd, const std::string& name, const std::string& shownPath, FileState& state,
                        std::vector<uint8_t>* bytes) {
    struct stat looked;
    // Looking before opening keeps a device or pipe from being opened at all. The name may change
    // between the two calls, so O_NONBLOCK keeps the open from waiting on a pipe, and the type is
    // checked again on the descriptor.
    if (System().Fstatat(dirFd, name.c_str(), &looked, AT_SYMLINK_NOFOLLOW) != 0)
        return CallFailure(FileOp::Open, "read", shownPath, errno);
    if (!S_ISREG(looked.st_mode)) return NotRegularFile(shownPath, looked.st_mode);
    const int fd = System().Openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return CallFailure(FileOp::Open, "read", shownPath, errno);
    FileDescriptor file(fd);
    struct stat st;
    if (System().Fstat(fd, &st) != 0) return CallFailure(FileOp::Open, "read", shownPath, errno);
    if (!S_ISREG(st.st_mode)) return NotRegularFile(shownPath, st.st_mode);
    base::Sha256 hash;
    std::vector<uint8_t> buffer(1 << 16);
    uint64_t total = 0;
    if (bytes != nullptr) bytes->clear();
    for (;;) {
        // Asks for at least one byte, so zero bytes mean either the end of the file or a failure,
        // told apart by err.
        const IoCount got = ReadAtLeast(fd, buffer.data(), 1, buffer.size());
        if (got.bytes == 0) {
            if (got.err != 0) return FileFailureErrno(DosReadFault, "read", shownPath, got.err);
            break;
        }
        hash.Add(buffer.data(), got.bytes);
        if (bytes != nullptr) bytes->insert(bytes->end(), buffer.begin(), buffer.begin() + got.bytes);
        total += got.bytes;
    }
    state.device = st.st_dev;
    state.inode = st.st_ino;
    // The size is the count of bytes hashed, not st_size, so size and hash describe the same data
    // even if the file grew meanwhile.
    state.size = total;
    state.owner = st.st_uid;
    state.group = st.st_gid;
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    state.mode = st.st_mode & 07777;
    state.sha256 = hash.FinishHex();
    return {};
}

base::DosResult ListGenerations(const std::string& programPath, std::vector<Generation>& found,
                                Listing listing) {
    found.clear();
    FilePlace program;
    if (base::DosResult walked = ProgramPlace(programPath, program); walked.Failed()) return walked;
    std::optional<NameListing> listedNow;
    if (listing == Listing::Now) listedNow = ListNames(program.dir.Get());
    const std::optional<NameListing>& listed =
        listing == Listing::Now ? listedNow : DirectoryNames(program.dir.Get());
    if (!listed) return CallFailure(FileOp::Open, "list", program.dirPath, errno);
    struct stat dirSt;
    const SiblingNameTest isManifest(program.dir.Get(), program.name, ManifestKind,
                                     DirectorySeen(program, dirSt));
    for (const std::string& name : isManifest.In(*listed)) {
        Generation g;
        // One bad manifest ends the listing, and found then holds only those read before it; use
        // it only on success.
        if (base::DosResult read = ReadManifest(program, name, g); read.Failed()) return read;
        found.push_back(std::move(g));
    }
    // Directory order says nothing about age. KeepGeneration relies on this sort when it takes the
    // last entry as the newest and removes from the front.
    std::sort(found.begin(), found.end(),
              [](const Generation& a, const Generation& b) { return a.sequence < b.sequence; });
    return {};
}

// The caller fills in generation.outputs beforehand. keep must be at least 1, as ParseManifest
// refuses a manifest that records less. The older generations are listed before the new manifest
// exists, so the new one is never among those to remove.
base::DosResult KeepGeneration(const std::string& programPath, Generation& generation, int keep) {
    std::vector<Generation> older;
    if (base::DosResult listed = ListGenerations(programPath, older); listed.Failed()) return listed;
    FilePlace program;
    if (base::DosResult walked = ProgramPlace(programPath, program); walked.Failed()) return walked;
    // One more than the highest number still there, not the count: after 4, 5 and 7 comes 8.
    generation.sequence = older.empty() ? 1 : older.back().sequence + 1;
    generation.when = Now();
    generation.keep = keep;
    // Written before anything is removed, so a failure here costs no older generation.
    if (base::DosResult written = WriteManifest(program, generation); written.Failed()) return written;
    // The manifest's own Fsync covers its contents, not its name in the directory, which this sync
    // is for. It comes before the removals, and its failure does not fail the call.
    const int dirFd = System().Openat(program.dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd >= 0) {
        (void)System().Fsync(dirFd);
        System().Close(dirFd);
    }
    // This one is the newest: keep - 1 of the older ones that kept files stay; one that only
    // recorded the count goes once another records it.
    std::vector<Generation> kept;
    for (Generation& g : older) {
        if (g.outputs.empty()) {
            RemoveGeneration(programPath, g);
        } else {
            kept.push_back(std::move(g));
        }
    }
    const size_t stay = static_cast<size_t>(std::max(keep - 1, 0));
    // With keep 3 and four older ones, stay is 2 and the entries 0 and 1 go. The sum on the left
    // avoids kept.size() - stay, which would wrap around when fewer are there than may stay.
    for (size_t i = 0; i + stay < kept.size(); ++i)
        RemoveGeneration(programPath, kept[i]);
    return {};
}

// On success keptBytes has one entry for each output, in the same order. After a failure it may
// hold the entries of the outputs checked so far.
base::DosResult CheckGeneration(const Generation& generation, std::vector<std::vector<uint8_t>>& keptBytes) {
    keptBytes.clear();
    for (const KeptOutput& o : generation.outputs) {
        FilePlace place;
        // A failed walk is passed on with its own code; the refusals below carry NotAsRecorded.
        if (base::DosResult walked = WalkToPlace(o.target, PathStyle::Host, "put back", place);
            walked.Failed())
            return walked;
        const auto refuse = [&](const std::string& why) {
            return base::DosResult{NotAsRecorded, "cannot undo the run of " + LocalTimeOf(generation.when) +
                                                      ": " + why + "; nothing changed"};
        };
        if (!place.exists) return refuse(Differs(o, "is not there any more"));
        FileState now;
        if (base::DosResult read = StateOf(place.dir.Get(), place.name, o.target, now); read.Failed())
            return refuse(Differs(o, "cannot be read: " + read.note));
        // The inode is not compared, so a file rewritten with the same contents still passes.
        if (now.size != o.written.size || now.sha256 != o.written.sha256)
            return refuse(Differs(o, "is not the file that run wrote (a later run or an edit changed it)"));
        const std::string keptPath = PathIn(place, o.keptName);
        FileState kept;
        std::vector<uint8_t> bytes;
        // Hash and bytes come from one read, so what the caller receives is exactly what was
        // checked, whatever happens to the file afterwards.
        if (base::DosResult read = StateOf(place.dir.Get(), o.keptName, keptPath, kept, &bytes);
            read.Failed())
            return refuse("the kept file " + keptPath + " of " + o.name +
                          " is gone or not the one kept: " + read.note);
        // An inode number is unique only within its device, hence both are compared.
        if (kept.inode != o.kept.inode || kept.device != o.kept.device || kept.owner != o.kept.owner ||
            kept.sha256 != o.kept.sha256)
            return refuse("the kept file " + keptPath + " of " + o.name +
                          " is not the one kept (another file, owner or content)");
        keptBytes.push_back(std::move(bytes));
    }
    return {};
}

// Works as far as it can and reports nothing. The links go before the manifest, since the manifest
// is the record of their names.
void RemoveGeneration(const std::string& programPath, const Generation& generation) {
    for (const KeptOutput& o : generation.outputs) {
        FilePlace place;
        if (WalkToPlace(o.target, PathStyle::Host, "remove", place).Failed()) continue;
        struct stat st;
        // The name comes from the manifest, so it is unlinked only if it still leads to the
        // recorded inode and device and has the form of a kept name for this target. A file that
        // has since taken the name stays.
        if (System().Fstatat(place.dir.Get(), o.keptName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_ino == o.kept.inode && st.st_dev == o.kept.device &&
            IsSiblingName(place.dir.Get(), o.keptName, place.name, KeptKind))
            (void)System().Unlinkat(place.dir.Get(), o.keptName.c_str(), 0);
    }
    FilePlace program;
    if (ProgramPlace(programPath, program).Failed()) return;
    (void)System().Unlinkat(program.dir.Get(), generation.manifest.c_str(), 0);
}

}  // namespace host
