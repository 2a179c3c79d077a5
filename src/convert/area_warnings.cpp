// SPDX-License-Identifier: MIT
#include "convert/area_warnings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "base/strings.h"
#include "convert/board_fields.h"
#include "convert/imail_area.h"
#include "convert/messages_ra.h"
#include "convert/outputs.h"

namespace convert {
namespace {

// The tag may have at most LongestTag characters, since nothing is cut here; the array's extra
// place takes the zero. The copy stays valid after the view's own text is gone.
void CopyTag(char (&to)[LongestTag + 1], std::string_view tag) {
    std::memcpy(to, tag.data(), tag.size());
    to[tag.size()] = '\0';
}

// Two digits, high half first: 0x1B gives "1Bh".
std::string Hex(uint8_t byte) {
    const char* digits = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 15], 'h'};
}

// A group byte as the warning names it: the letter and its number; a control byte by its
// number alone.
std::string GroupName(uint8_t group) {
    // A control byte printed as itself would disturb the line. Byte 7 gives: group byte 07h; a
    // small a gives: group "a" (61h).
    if (group < 0x20) return "group byte " + Hex(group);
    return "group \"" + std::string(1, static_cast<char>(group)) + "\" (" + Hex(group) + ")";
}

// The characters that AREAS.BBS readers take for the end of a field, a comment or the origin
// line: a blank, ';', '!' and the control characters.
constexpr auto Cutting = [] {
    // Bytes from 80h up stay false, so accented letters in a tag cut nothing.
    std::array<bool, 256> cuts{};
    for (int c = 0; c <= ' '; ++c)
        cuts[c] = true;
    cuts[0x7F] = cuts[';'] = cuts['!'] = true;
    return cuts;
}();

bool CutsTheLine(std::string_view text) {
    // The cast matters where char is signed: a byte from 80h up would otherwise index before the
    // table.
    for (char c : text)
        if (Cutting[static_cast<uint8_t>(c)]) return true;
    return false;
}

// A line beginning that the most common reader skips, or takes for another kind of base.
bool MisreadStart(std::string_view path) {
    if (path.empty()) return false;
    const char c = path[0];
    // The first character alone decides, except for P, which needs the blank after it: "P MAIL" is
    // misread, "PMAIL" is not.
    return (c >= '0' && c <= '9') || c == '#' || c == '%' || c == '-' || c == '@' || c == '$' || c == '!' ||
           path.starts_with("P ");
}

bool SysopZero(const config::GroupAccess& access) {
    return access.Sysop.Security == 0;
}

// Whether an output that takes the groups' access is on.
bool TakesAccess(const BoardSettings& settings) {
    // An output that takes the access but is switched off does not count. SysopZeroInSettings and
    // List both stay silent about level 0 when this is false.
    return std::any_of(Outputs().begin(), Outputs().end(), [&settings](const Output& output) {
        return output.takesAccess && output.On(settings);
    });
}

// "A, B<last>C" of names.
std::string NameList(const std::vector<std::string>& names, const char* last) {
    std::string text;
    // With " and " as last, three names give "X, Y and Z" and two give "X and Y". A single name
    // gets no separator, and no names give an empty text.
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

// The names of the outputs that list every area (or, with listing false, of those that hold
// boards 1 to 200), in the table's order.
std::string OutputNames(bool listing, const char* last) {
    std::vector<std::string> names;
    for (const Output& output : Outputs()) {
        // The settings are not asked here: an output is named whether it is on or off.
        if (output.listsEveryArea == listing) names.emplace_back(output.name);
    }
    return NameList(names, last);
}

bool ReadersWarn(const Output& output, WarningKind kind) {
    return std::find(output.readersWarn.begin(), output.readersWarn.end(), kind) != output.readersWarn.end();
}

// The names of the outputs whose readers warn of kind ("" where none is on), in the table's order.
std::string ReadersOf(WarningKind kind, const BoardSettings& settings, const char* last) {
    std::vector<std::string> names;
    bool on = false;
    for (const Output& output : Outputs()) {
        if (!ReadersWarn(output, kind)) continue;
        names.emplace_back(output.name);
        // One output that is on is enough for the whole list to be returned, with the names of
        // those that are off in it.
        on = on || output.On(settings);
    }
    return on ? NameList(names, last) : std::string();
}

}  // namespace

// Each call counts, but only the first stores its tag and value. The warning can so give a total
// and one example without keeping a list of areas.
void AreaWarnings::KindUse::Note(std::string_view tag, size_t value) {
    if (areas++ > 0) return;
    CopyTag(firstTag, tag);
    firstValue = value;
}

// An empty path is not relative, so a path that was never filled in raises no warning.
bool IsRelativePath(std::string_view path) {
    return !path.empty() && path.front() != '/' && path.front() != '\\';
}

// Judges the settings alone, before or without any area, so it names groups and no boards. List
// gives the same kind of warning for the boards that areas really use.
std::optional<Warning> SysopZeroInSettings(const BoardSettings& settings) {
    if (!TakesAccess(settings)) return std::nullopt;
    std::vector<int> letters;
    for (int g = 1; g <= config::GroupCount; ++g)
        if (SysopZero(config::GroupAccessOf(settings, g))) letters.push_back(g);
    const bool byDefault = SysopZero(config::DefaultAccess(settings));
    if (letters.empty() && !byDefault) return std::nullopt;
    std::string who;
    // The groups are collected as numbers from 1 so that NumberRanges can join neighbours; the
    // function turns them back into letters, 3 into C.
    if (!letters.empty())
        who = (letters.size() == 1 ? "group " : "groups ") + base::NumberRanges(letters, [](int g) {
                  return std::string(1, static_cast<char>('A' + g - 1));
              });
    if (byDefault) who += (who.empty() ? "" : " and ") + std::string("the default access");
    return Warning{
        WarningKind::SysopZero,
        "sysop level 0 (" + who + ") makes every caller a sysop of the boards that take that access",
        {},
        {}};
}

void AreaWarnings::Expect(size_t expectedAreas) {
    tagTwins_.Expect(expectedAreas);
}

// The first pass, called once for an area. EndPass must follow it: Recheck looks in the suspects
// gathered there, and List returns nothing until then.
void AreaWarnings::Area(const convert::Area& area) {
    ++areas_;
    const std::string_view tag = TextUpToZero(area.Tag());
    if (area.Board() != NoBoard) {
        // The last area on a board wins it, so its group, name and tag overwrite those of the area
        // before; only the count adds up.
        BoardUse& board = boards_[area.Board()];
        ++board.areas;
        board.lastGroup = area.Group();
        board.lastNameEmpty = BoardNameEmpty(area, RaNameCapacity);
        CopyTag(board.lastTag, tag);
    }
    if (area.BadBoard()) badBoards_.Note(tag, area.BoardByte());
    const convert::Area::Listed listed = area.InAreasBbs();
    // The tag is tested for any listed area, the base path only for one listed by path, and its
    // beginning only when no mark belongs to it. An area that fails several tests is still noted
    // once.
    if (listed != convert::Area::Listed::No &&
        (CutsTheLine(tag) ||
         (listed == convert::Area::Listed::ByPath &&
          (CutsTheLine(area.BasePath()) || (area.PathMark() == '\0' && MisreadStart(area.BasePath()))))))
        tagChars_.Note(tag, 0);
    // Unlike a board, a group keeps its first tag, which is the one the warning quotes.
    GroupUse& group = groups_[area.Group()];
    if (group.areas++ == 0) CopyTag(group.firstTag, tag);
    // Areas without a tag stay out, or they would count as twins of each other.
    if (!tag.empty()) tagTwins_.Add(tag);
}

void AreaWarnings::EndPass() {
    passEnded_ = true;
    // Recheck uses a binary search on this list, so it must be in ascending order.
    suspects_ = tagTwins_.Suspects();
}

// The caller decides that a line is too long; the length is not tested here.
void AreaWarnings::LongAreasLine(const convert::Area& area, size_t length) {
    longLines_.Note(TextUpToZero(area.Tag()), length);
}

// The second pass over the areas. Only tags whose case-folded hash came up as a suspect are
// stored, so memory grows with the suspects and not with all the tags.
void AreaWarnings::Recheck(const convert::Area& area) {
    const std::string_view tag = TextUpToZero(area.Tag());
    if (tag.empty()) return;
    const uint64_t hash = TagTwins::FoldedHash(tag);
    if (!std::binary_search(suspects_.begin(), suspects_.end(), hash)) return;
    // The same spelling met again is dropped: an exact repeat is no difference in case. What
    // remains under one hash differs in its text.
    for (const Spelling& s : spellings_)
        if (s.hash == hash && s.tag == tag) return;
    spellings_.push_back({hash, base::UpperCase(tag), std::string(tag)});
}

// Builds the lines anew from the tallies at each call and changes none of them. The settings are
// applied here and not during the passes.
std::vector<Warning> AreaWarnings::List(const BoardSettings& settings) const {
    std::vector<Warning> lines;
    if (!passEnded_) return lines;
    for (int n = 1; n <= HighestBoard; ++n) {
        const BoardUse& b = boards_[n];
        if (b.areas < 2) continue;
        std::string line = "board " + std::to_string(n) + " is named by " + std::to_string(b.areas) +
                           " areas; the last, " + b.lastTag + ", wins it";
        for (const Output& output : Outputs()) {
            if (output.listsEveryArea && output.On(settings))
                line += ", and " + std::string(output.name) + " names the board " + std::to_string(b.areas) +
                        " times";
        }
        lines.push_back({WarningKind::SharedBoard, std::move(line), {b.lastTag}, {n}});
    }
    for (size_t i = 0; i < spellings_.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            // Different tags can share a hash, so the folded texts decide. Net, NET and net, in
            // that order, give the pairs Net with NET and Net with net, but not NET with net.
            if (spellings_[j].folded != spellings_[i].folded) continue;
            lines.push_back({WarningKind::CaseTwins,
                             "tags " + spellings_[j].tag + " and " + spellings_[i].tag +
                                 " differ only in case; they make two areas",
                             {spellings_[j].tag, spellings_[i].tag},
                             {}});
            break;  // each later spelling paired with the first one
        }
    }
    for (int n = HighestBoard + 1; n < Boards; ++n) {
        const BoardUse& b = boards_[n];
        if (b.areas == 0) continue;
        lines.push_back({WarningKind::BoardOver200,
                         "board " + std::to_string(n) + " is above 200: " + std::to_string(b.areas) +
                             (b.areas == 1 ? " area" : " areas") + " (the last " + b.lastTag +
                             (b.areas == 1 ? ") goes" : ") go") + " to " + OutputNames(true, " and ") +
                             " only, not to " + OutputNames(false, " or "),
                         {b.lastTag},
                         {n}});
    }
    // The counter is an int because a byte would wrap from 255 to 0 and never end the loop. Small
    // letters count as odd groups too.
    for (int g = 0; g < 256; ++g) {
        const GroupUse& use = groups_[g];
        if (use.areas == 0 || (g >= 'A' && g <= 'Z')) continue;
        lines.push_back({WarningKind::OddGroup,
                         GroupName(static_cast<uint8_t>(g)) +
                             " is not a letter from A to Z: " + std::to_string(use.areas) +
                             (use.areas == 1 ? " area" : " areas") + " (the first " + use.firstTag +
                             (use.areas == 1 ? ") gets" : ") get") + " the default access",
                         {use.firstTag},
                         {}});
    }
    const auto areasWord = [](uint32_t n) { return std::to_string(n) + (n == 1 ? " area" : " areas"); };
    if (badBoards_.areas > 0) {
        const int board = static_cast<int>(badBoards_.firstValue);
        lines.push_back({WarningKind::BadBoard,
                         areasWord(badBoards_.areas) + " (the first " + badBoards_.firstTag + ", on board " +
                             std::to_string(board) + ") of a Hudson base on a board outside 1 to 200: " +
                             (badBoards_.areas == 1 ? "it gets" : "they get") +
                             " no board, no folder and no AREAS.BBS line either",
                         {badBoards_.firstTag},
                         {board}});
    }
    if (const std::string readers = ReadersOf(WarningKind::EmptyName, settings, " and "); !readers.empty()) {
        std::vector<int> unnamed;
        std::vector<std::string> tags;
        // Board 0 is looked at here, unlike in the loops for shared boards and for access. Only
        // the last area's name counts, as that area wins the board.
        for (int n = 0; n <= HighestBoard; ++n) {
            if (boards_[n].areas == 0 || !boards_[n].lastNameEmpty) continue;
            unnamed.push_back(n);
            tags.emplace_back(boards_[n].lastTag);
        }
        if (!unnamed.empty())
            lines.push_back({WarningKind::EmptyName,
                             (unnamed.size() == 1 ? "board " : "boards ") + base::NumberRanges(unnamed) +
                                 (unnamed.size() == 1 ? " gets" : " get") +
                                 " an empty name (a description of blanks only, or no description and no "
                                 "tag): the readers of " +
                                 readers + " skip such a board",
                             std::move(tags), unnamed});
    }
    // Area counts such tags whatever the settings are; the warning appears only when an output
    // whose readers mind them is on.
    if (const std::string readers = ReadersOf(WarningKind::TagChars, settings, " and ");
        !readers.empty() && tagChars_.areas > 0) {
        lines.push_back(
            {WarningKind::TagChars,
             areasWord(tagChars_.areas) + " (the first " + tagChars_.firstTag +
                 ") with a blank, \";\", \"!\" or a control character in the tag or base path, or a "
                 "*.MSG path that begins as a comment or another base does: " +
                 readers + " readers cut, skip or misread such a line",
             {tagChars_.firstTag},
             {}});
    }
    if (const std::string readers = ReadersOf(WarningKind::LongLine, settings, " and ");
        !readers.empty() && longLines_.areas > 0) {
        lines.push_back({WarningKind::LongLine,
                         std::to_string(longLines_.areas) + " " + readers + " " +
                             (longLines_.areas == 1 ? "line is" : "lines are") +
                             " longer than 254 characters (the first, " + longLines_.firstTag + ", " +
                             std::to_string(longLines_.firstValue) + "): common readers cut lines there",
                         {longLines_.firstTag},
                         {}});
    }
    // This return ends the list early, so a new warning that does not depend on access belongs
    // above it.
    if (!TakesAccess(settings)) return lines;
    // Per group letter, the default access (for groups outside A to Z) last.
    std::vector<int> boardsOf[config::GroupCount + 1];
    for (int n = 1; n <= HighestBoard; ++n) {
        const BoardUse& b = boards_[n];
        if (b.areas == 0) continue;
        const bool lettered = b.lastGroup >= 'A' && b.lastGroup <= 'Z';
        // A is 65, so subtracting 64 gives group 1 for A and 26 for Z. Slot 0 is left for the
        // default access.
        const config::GroupAccess access =
            lettered ? config::GroupAccessOf(settings, b.lastGroup - 64) : config::DefaultAccess(settings);
        if (SysopZero(access)) boardsOf[lettered ? b.lastGroup - 64 : 0].push_back(n);
    }
    for (int g = 1; g <= config::GroupCount + 1; ++g) {
        // The remainder moves slot 0 to the end: with 26 groups, g runs from 1 to 27, and 27 gives
        // 0.
        const int slot = g % (config::GroupCount + 1);
        const std::vector<int>& boards = boardsOf[slot];
        if (boards.empty()) continue;
        const std::string who = slot == 0 ? std::string("the default access, for groups outside A to Z")
                                          : "group " + std::string(1, static_cast<char>('A' + slot - 1));
        lines.push_back({WarningKind::SysopZero,
                         "sysop level 0 (" + who + ") makes every caller a sysop of " +
                             (boards.size() == 1 ? "board " : "boards ") + base::NumberRanges(boards),
                         {},
                         boards});
    }
    return lines;
}

// Each warning adds 1 when its kind counts and is not ignored, otherwise 0. Before EndPass, List
// is empty and only the host warnings are counted.
size_t AreaWarnings::CountedForStrict(const BoardSettings& settings, const IgnoredWarnings& ignored) const {
    size_t count = 0;
    for (const Warning& warning : List(settings))
        count += CountsForStrict(warning.kind) && !IsIgnored(ignored, warning.kind);
    for (const HostWarning& warning : hostWarnings_)
        count += CountsForStrict(warning.kind) && !IsIgnored(ignored, warning.kind);
    return count;
}

// Kept apart from the tallies: List does not return these, and they need no finished pass.
void AreaWarnings::AddHostWarning(WarningKind kind, std::string text) {
    hostWarnings_.push_back({kind, std::move(text)});
}

// The path of IMAIL.AR is tested in any case, an output's only when that output is on. The
// directory serves the text alone; the path is shown as stored.
void AreaWarnings::NoteRelativePaths(const BoardSettings& settings, const std::string& directory) {
    const auto note = [&](const char* name, const std::string& path) {
        if (!IsRelativePath(path)) return;
        AddHostWarning(WarningKind::RelativePath, std::string(name) + "'s path " + path +
                                                      " is relative: it was found from " + directory +
                                                      ", the directory keelswap was started in");
    };
    note("IMAIL.AR", settings.ImailArPath.Get());
    for (const Output& output : Outputs())
        if (output.On(settings)) note(output.name, output.Path(settings));
}

}  // namespace convert
