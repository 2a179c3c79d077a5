#pragma once
// What the last failed file operation was, in words: the line that follows "Runtime error NNN
// at PLACE." on standard error, e.g. "cannot replace /bbs/ra/MESSAGES.RA: permission denied".
//
// Like the DOS error result it stands beside, it is one note for the program: every host file
// service that fails writes it, CheckDos takes it into the stop, and a failure that is not
// fatal (FileExists) clears it.

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Notes "cannot VERB PATH: REASON", the path shown absolute.
void NoteFileFailure(std::string_view verb, const std::string& hostPath, std::string_view reason);
// As above, the reason in words for an errno.
void NoteFileFailureErrno(std::string_view verb, const std::string& hostPath, int err);
// Notes a text of its own.
void NoteFileFailureText(std::string text);
// The note, which is then cleared; empty when there is none.
std::string TakeFileFailure();

// An errno in words, in lower case ("no such file", "permission denied", "a directory").
std::string ErrnoReason(int err);
// A host path as the operator should read it: absolute (the current directory before a
// relative one).
std::string ShownPath(const std::string& hostPath);
// 1348 as "1,348".
std::string WithThousands(uint64_t n);

}  // namespace host
