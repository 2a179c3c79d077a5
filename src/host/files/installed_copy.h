#pragma once
// SPDX-License-Identifier: MIT
// The installed program, which its package or installation owns and which is never set up
// itself. The install rules put a marker file under the prefix; a program file whose
// directory has it at ../share/keelswap/installed is the installed copy, whatever the prefix.
// A copy made anywhere else has no marker beside it.

#include <array>
#include <string>

namespace host {

// The marker's place, relative to the directory of the programs.
constexpr const char* InstalledMarker = "../share/keelswap/installed";

// True when the program file at hostPath (its links followed) is the installed copy.
bool IsInstalledCopy(const std::string& hostPath);

// The refusal of the installed program at program, as every program that refuses it says it:
// its lines, one sentence each, then the command that makes the board's own copy and, after
// "&& ", setUp, which sets that copy up (it names the copy BBSDIR/keelswap).
std::array<std::string, 3> InstalledCopyRefusal(const std::string& program, const std::string& setUp);

}  // namespace host
