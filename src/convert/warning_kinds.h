#pragma once
// SPDX-License-Identifier: MIT
// The kinds of warning a run gives, each with its short, stable name: shown in brackets after
// the warning's text ("... [shared-board]"), taken by --ignore-warning, and written into the
// JSON report. A new kind of warning is a new row of WarningKinds; nothing else lists them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

enum class WarningKind {
    SharedBoard,   // a board named by two or more areas
    CaseTwins,     // tags equal but for case
    BoardOver200,  // areas on a board above 200, which only the outputs that list every area hold
    OddGroup,      // a group byte outside A to Z
    SysopZero,     // a sysop level of 0, which makes every caller a sysop
    // IMAIL.AR or a switched-on output whose path is relative, found from wherever the run
    // was started.
    RelativePath,
    // IMAIL.AR locked by a process of a stranger, read without waiting for it (the check
    // that the file did not change while it was read still holds).
    StrangerLock,
    // Where the board's other programs would misread what is written:
    EmptyName,  // a board name that comes out empty, which readers skip
    TagChars,   // a tag or base path that the readers of a list of areas cut, skip or misread
    LongLine,   // a line of a list of areas longer than 254 characters
    BadBoard,   // a Hudson area of the later layouts on board 0 or above 200
};

struct WarningKindName {
    WarningKind kind;
    std::string_view name;
    // Whether --strict counts it. stranger-lock is not counted: it tells of the machine, not
    // of the areas, and a stranger must not be able to stop a strict run.
    bool countsForStrict = true;
};

inline constexpr WarningKindName WarningKinds[] = {
    {WarningKind::SharedBoard, "shared-board"},
    {WarningKind::CaseTwins, "case-twins"},
    {WarningKind::BoardOver200, "board-over-200"},
    {WarningKind::OddGroup, "odd-group"},
    {WarningKind::SysopZero, "sysop-zero"},
    {WarningKind::RelativePath, "relative-path"},
    {WarningKind::StrangerLock, "stranger-lock", false},
    {WarningKind::EmptyName, "empty-name"},
    {WarningKind::TagChars, "tag-chars"},
    {WarningKind::LongLine, "long-line"},
    {WarningKind::BadBoard, "bad-board"},
};

std::string_view NameOf(WarningKind kind);
bool CountsForStrict(WarningKind kind);
// The kind of that name; none for a name no kind has.
std::optional<WarningKind> WarningKindNamed(std::string_view name);

// One warning: its kind, its text (code page 437), and the tags and boards it is about.
struct Warning {
    WarningKind kind;
    std::string text;
    std::vector<std::string> tags;
    std::vector<int> boards;

    // The text and the name in brackets, as standard error and the log file show it.
    std::string Shown() const { return text + " [" + std::string(NameOf(kind)) + "]"; }
};

// The kinds that --ignore-warning leaves out of standard error and out of --strict.
using IgnoredWarnings = std::vector<WarningKind>;
bool IsIgnored(const IgnoredWarnings& ignored, WarningKind kind);

}  // namespace convert
