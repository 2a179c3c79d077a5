#pragma once
// SPDX-License-Identifier: MIT
// Paths as the operator types them (DOS style) turned into host paths.
//
// Both '\' and '/' separate components. A component that does not exist as written is
// looked up case-insensitively in its directory (the one match, or the first in byte order),
// so MESSAGES.RA finds messages.ra; a component with no match keeps its name as written,
// which is the name a new file gets. There are no drive letters: "C:" is an ordinary name.

#include <string>
#include <string_view>

namespace host {

std::string ResolveDosPath(std::string_view dosPath);

// The directory part of a host path ("." when there is none).
std::string DirectoryOf(const std::string& hostPath);
// True when the host path names a directory (its links followed).
bool IsDirectory(const std::string& hostPath);

}  // namespace host
