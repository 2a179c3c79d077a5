// SPDX-License-Identifier: MIT
#include "convert/imail_layout.h"

#include <algorithm>
#include <vector>

#include "base/run_stop.h"
#include "host/files/file_failure.h"

namespace convert {
namespace {

// How many records at each end of the file the check looks at.
constexpr uint64_t CheckedAtEachEnd = 3;

// The low four bits hold the message base and the high four the kind. The mask leaves the kind in
// its place, so AreaKind's values are compared without a shift, and a byte passes only when both
// halves are known.
bool KnownBaseAndKind(uint8_t type) {
    const auto base = static_cast<MessageBase>(type & 0x0F);
    const auto kind = static_cast<AreaKind>(type & 0xF0);
    const bool knownBase = base == MessageBase::Msg || base == MessageBase::Squish ||
                           base == MessageBase::Hudson || base == MessageBase::Jam ||
                           base == MessageBase::Passthrough;
    return knownBase && (kind == AreaKind::Echomail || kind == AreaKind::Local || kind == AreaKind::Netmail);
}

// Bytes 0x80 to 0xFE pass in a tag, and what follows its zero is not looked at. A tag that fills
// its whole field without a zero fails, as does an empty one.
bool RecordLooksRight(ImailLayout layout, const uint8_t* bytes) {
    const Area area = Area::Read(layout, bytes);
    const std::string_view tag = area.Tag();
    const size_t zero = tag.find('\0');
    if (zero == std::string_view::npos || zero == 0) return false;
    for (size_t i = 0; i < zero; ++i) {
        const auto c = static_cast<uint8_t>(tag[i]);
        if (c < 0x20 || c == 0x7F || c == 0xFF) return false;
    }
    // The base and kind are not asked of a 674-byte record, so its tag alone decides.
    return layout == ImailLayout::Record674 || KnownBaseAndKind(area.BaseType());
}

std::string Version(const ImailCf& cf) {
    // A minor version below 10 gets a leading zero: 1 and 5 give "1.05", 1 and 60 give "1.60". The
    // revision's minor number is written as it is.
    return "IMAIL " + std::to_string(cf.major) + "." + (cf.minor < 10 ? "0" : "") + std::to_string(cf.minor) +
           ", structure revision " + std::to_string(cf.revision) + "." + std::to_string(cf.revisionMinor);
}

// Throws, so the code after a call is reached only when there was no refusal. The closing words
// are added here, and callers leave them out.
[[noreturn]] void Refuse(std::string why) {
    throw base::RunStop{UnknownLayoutExitCode, "", std::move(why) + "; nothing written"};
}

std::string SizeWords(uint64_t size) {
    return host::WithThousands(size) + " bytes";
}

// "674-byte records and IMAIL 1.60 (...)" for the layouts given.
std::string LayoutList(const std::vector<ImailLayout>& layouts) {
    std::string text;
    for (size_t i = 0; i < layouts.size(); ++i) {
        // Three names come out as "a, b and c", two as "a and b".
        if (i > 0) text += i + 1 == layouts.size() ? " and " : ", ";
        text += InfoOf(layouts[i]).longName;
    }
    return text;
}

// The later layouts whose records divide the size and look right.
std::vector<ImailLayout> LaterLookalikes(uint64_t size, const RecordAt& recordAt) {
    std::vector<ImailLayout> found;
    for (const LayoutInfo& info : Layouts()) {
        if (info.layout == ImailLayout::Record674 || size % info.recordSize != 0) continue;
        if (RecordsLookRight(info.layout, size, recordAt)) found.push_back(info.layout);
    }
    return found;
}

// The 674-byte layout as IMAIL.CF or the option gives it: refused when its records do not
// look right (or the size is none of theirs) and those of a later layout do.
void Confirm674(uint64_t size, const RecordAt& recordAt, const std::string& givenBy) {
    // An empty file is accepted here: 0 is a multiple of 674, and there is no record that could
    // fail.
    if (size % ImailArea::RecordSize == 0 && RecordsLookRight(ImailLayout::Record674, size, recordAt)) return;
    const std::vector<ImailLayout> later = LaterLookalikes(size, recordAt);
    // No later layout fits either, so the 674-byte one stands, even with odd records or a partial
    // one at the end.
    if (later.empty()) return;
    Refuse(givenBy + " gives IMAIL.AR 674-byte records, but its records look like those of " +
           LayoutList(later));
}

}  // namespace

std::optional<ImailLayout> ImailFormatNamed(const std::string& name) {
    // The later releases that write revision 5.
    if (name == "1.75" || name == "1.80") return ImailLayout::Revision5;
    for (const LayoutInfo& info : Layouts()) {
        if (name == info.name) return info.layout;
    }
    return std::nullopt;
}

// The division drops a partial record: 1500 bytes at 674 each are 2 records, with 152 bytes
// ignored. A file without a whole record passes, and a caller that wants an exact multiple must
// test for it.
bool RecordsLookRight(ImailLayout layout, uint64_t size, const RecordAt& recordAt) {
    const size_t recordSize = InfoOf(layout).recordSize;
    const uint64_t records = size / recordSize;
    std::vector<uint8_t> bytes(recordSize);
    for (uint64_t n = 0; n < records; ++n) {
        // Of 10 records, 0 to 2 are read, then n jumps from 3 to 7 and 7 to 9 follow. With 6 or
        // fewer there is no jump and all are read.
        if (n == CheckedAtEachEnd && records > 2 * CheckedAtEachEnd) n = records - CheckedAtEachEnd;
        // A record that cannot be read counts against the layout just as one that looks wrong.
        if (!recordAt(recordSize, n, bytes.data()) || !RecordLooksRight(layout, bytes.data())) return false;
    }
    return true;
}

std::string NoLayoutDividesClause() {
    std::string sizes;
    // The "and" is tied to Revision5, so the list reads well only while Layouts() gives that
    // layout last.
    for (const LayoutInfo& info : Layouts())
        sizes += (sizes.empty()                           ? ""
                  : info.layout == ImailLayout::Revision5 ? " and "
                                                          : ", ") +
                 host::WithThousands(info.recordSize);
    return "; its size is a multiple of none of " + sizes +
           " bytes, the records of IMAIL's layouts: an IMAIL.CF beside it tells which it has";
}

// Each source is asked in order of its authority and either settles the layout or refuses. The two
// refusals over IMAIL.CF must stay ahead of the option, or the option would override them.
ImailLayout ChooseLayout(uint64_t size, const std::optional<ImailCf>& cf, std::optional<ImailLayout> option,
                         const RecordAt& recordAt) {
    // Must come before the version is used: fields that a short file does not reach stay 0, and a
    // revision of 0 would pass for the 674-byte layout.
    if (cf && cf->size < 4) {
        Refuse(cf->path + " is " + SizeWords(cf->size) +
               " long, too short to give IMAIL's version: the layout of IMAIL.AR cannot be told");
    }
    if (cf && (cf->major != 1 || cf->revision >= 6)) {
        Refuse(
            cf->path + " gives " + Version(*cf) +
            ": this program knows IMAIL.AR's layouts of revisions 4 and 5 and the 674-byte one before them");
    }
    if (option) {
        const std::string givenBy = "--imail-format";
        // An option for 674 is refused only when a later layout fits the file better, while one
        // for a later layout must pass the check of its own records.
        if (*option == ImailLayout::Record674) {
            Confirm674(size, recordAt, givenBy);
        } else if (!RecordsLookRight(*option, size, recordAt)) {
            Refuse("the records of IMAIL.AR do not look like those of " +
                   std::string(InfoOf(*option).longName) + ", which " + givenBy + " gives");
        }
        return *option;
    }
    if (cf) {
        // Revisions 4 and 5 are taken on IMAIL.CF's word, without a look at the size or the
        // records. Only 0 to 3 are left for the check below.
        if (cf->revision == 4) return ImailLayout::Revision4;
        if (cf->revision == 5) return ImailLayout::Revision5;
        Confirm674(size, recordAt, cf->path + " (" + Version(*cf) + ")");
        return ImailLayout::Record674;
    }
    std::vector<ImailLayout> candidates;
    for (const LayoutInfo& info : Layouts()) {
        if (size % info.recordSize == 0) candidates.push_back(info.layout);
    }
    // No layout divides the size: 674-byte records up to the partial one. Only 674 divides it:
    // read as ever, with no check.
    if (candidates.empty() || (candidates.size() == 1 && candidates[0] == ImailLayout::Record674))
        return ImailLayout::Record674;
    std::vector<ImailLayout> passing;
    // A size of 0 is a multiple of every record size and has no record to fail, so each candidate
    // passes and the size alone settles nothing.
    for (ImailLayout layout : candidates) {
        if (RecordsLookRight(layout, size, recordAt)) passing.push_back(layout);
    }
    if (passing.size() == 1) return passing[0];
    const std::string sizes =
        "the size of IMAIL.AR, " + SizeWords(size) + ", is a whole number of " + LayoutList(candidates);
    // A lone candidate here is a later layout whose records failed, as a lone 674 has returned
    // above and a lone passing one just before.
    if (candidates.size() == 1)
        Refuse(sizes +
               ", but its records do not look like them; an IMAIL.CF beside it, or --imail-format, "
               "tells its layout");
    Refuse(sizes +
           (passing.empty() ? ", and its records look like none of them"
                            : ", and its records look like those of " + LayoutList(passing)) +
           "; an IMAIL.CF beside it, or --imail-format, tells its layout");
}

}  // namespace convert
