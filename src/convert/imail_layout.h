#pragma once
// SPDX-License-Identifier: MIT
// Which layout IMAIL.AR has, decided before a record is read:
// - IMAIL.CF beside it decides first: structure revision 4 is IMAIL 1.60's layout, 5 that of
//   1.70 to 1.80; below 4 the 674-byte one, unless the records look like a later layout;
//   revision 6 or above, another major version than 1, or a file too short to tell is refused.
// - Without IMAIL.CF, the size: the one layout whose record divides it (a later layout's
//   records checked), or, where several do, the one whose first and last records look right.
// - --imail-format overrides both, but not IMAIL.CF's refusal, and its records are checked.
// A size that no layout divides is read as 674-byte records, up to the partial one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "convert/imail_area.h"

namespace convert {

// Exit code of an IMAIL.AR whose layout cannot be told, or is not known: bad data, nothing
// written.
constexpr int UnknownLayoutExitCode = 65;

// IMAIL.CF's first four bytes, as far as the file has them.
struct ImailCf {
    std::string path;  // as shown in messages
    uint64_t size = 0;
    uint8_t major = 0, minor = 0, revision = 0, revisionMinor = 0;
};

// The names --imail-format takes: each layout's, and 1.75 and 1.80 for revision 5 too.
inline constexpr const char* ImailFormatChoices = "674|1.60|1.70|1.75|1.80";
// The layout --imail-format names; nothing for another text.
std::optional<ImailLayout> ImailFormatNamed(const std::string& name);

// Reads the record of this size at this number (0 first) into bytes; false when it cannot.
using RecordAt = std::function<bool(size_t recordSize, uint64_t number, uint8_t* bytes)>;

// The layout of an IMAIL.AR of size bytes: cf is IMAIL.CF when there is one, option the layout
// --imail-format gives. Throws base::RunStop with UnknownLayoutExitCode where it cannot tell,
// or where IMAIL.CF names a layout it does not know.
ImailLayout ChooseLayout(uint64_t size, const std::optional<ImailCf>& cf, std::optional<ImailLayout> option,
                         const RecordAt& recordAt);

// Whether the first and last few whole records of a file of size bytes look like records of
// this layout: a tag of printable characters ending in a zero within its field and, for the
// later layouts, a known base and kind.
bool RecordsLookRight(ImailLayout layout, uint64_t size, const RecordAt& recordAt);

// The clause that a record cut short adds when no layout divides the size: which record sizes
// it is not a multiple of, and IMAIL.CF as the way to tell.
std::string NoLayoutDividesClause();

}  // namespace convert
