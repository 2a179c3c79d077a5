// SPDX-License-Identifier: MIT
#include "host/files/file_failure.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

base::DosResult FileFailure(int code, std::string_view verb, const std::string& hostPath,
                            std::string_view reason) {
    return {code, "cannot " + std::string(verb) + " " + ShownPath(hostPath) + ": " + std::string(reason)};
}

base::DosResult FileFailureErrno(int code, std::string_view verb, const std::string& hostPath, int err) {
    return FileFailure(code, verb, hostPath, ErrnoReason(err));
}

// err serves twice: with op it selects the DOS number, and alone it gives the words.
base::DosResult CallFailure(FileOp op, std::string_view verb, const std::string& hostPath, int err) {
    return FileFailureErrno(DosErrorFromErrno(err, op), verb, hostPath, err);
}

base::DosResult FileFailureText(int code, std::string text) {
    return {code, std::move(text)};
}

std::string ErrnoReason(int err) {
    switch (err) {
        case ENOENT:
            return "no such file";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return "a directory";
        case ENOTDIR:
            return "a part of the path is not a directory";
        case ENOSPC:
            return "no space left on the device";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file-size limit is reached";
        case EROFS:
            return "a read-only file system";
        case ETXTBSY:
            return "the program file is busy";
        case EXDEV:
            return "not on the same file system";
        default:
            break;
    }
    std::string text = std::strerror(err);
    // The reason follows a colon, so a capital from strerror is lowered: "Input/output error"
    // becomes "input/output error".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string ShownPath(const std::string& hostPath) {
    if (!hostPath.empty() && hostPath[0] == '/') return hostPath;
    char cwd[4096];
    // Without a current directory the path is shown as it came, still relative.
    if (::getcwd(cwd, sizeof cwd) == nullptr) return hostPath;
    std::string shown = cwd;
    // The root already ends in a slash; a second one would give "//name".
    if (shown.back() != '/') shown += '/';
    std::string_view rest = hostPath;
    // Repeated "./" prefixes go, so "././a" in /bbs shows as /bbs/a, and "." alone as /bbs/. A
    // ".." is left in place.
    while (rest.substr(0, 2) == "./")
        rest.remove_prefix(2);
    return shown + std::string(rest == "." ? "" : rest);
}

std::string WithThousands(uint64_t n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right, so an insertion never shifts the positions still to come:
    // 1234567 becomes 1234,567 at 7, then 1,234,567 at 4. Stopping at 3 keeps 100 from getting a
    // leading comma.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

}  // namespace host
