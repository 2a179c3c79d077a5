#pragma once
// Paths as the operator types them (DOS style) turned into host paths.
//
// Both '\' and '/' separate components. Each component is looked up in its directory
// regardless of case, so MESSAGES.RA finds messages.ra; a component with no match keeps its
// name as written, which is the name a new file gets, and a directory holding two names
// that match (messages.ra and Messages.ra) is refused rather than one of them picked. The
// lookup is a part of the trusted walk (host/files/trusted_walk.h), which also follows links
// under its rule. There are no drive letters: "C:" is an ordinary name.

#include <string>
#include <string_view>

namespace host {

// The host path of the file that dosPath names, as the walk reaches it (links followed,
// names as found); where the walk fails, the path as typed with '/' between the components.
// For messages and reports: the files themselves are reached through the walk.
std::string ResolveDosPath(std::string_view dosPath);

// Whether two names are the same when ASCII letters are not told apart by case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace host
