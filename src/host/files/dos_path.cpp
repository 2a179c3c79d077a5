/*
 * Turns a typed path into the one the walk reaches, for display, and compares names by folding
 * ASCII letters only, so bytes above 127 must match exactly.
 */
#include "host/files/dos_path.h"

#include "host/files/trusted_walk.h"

namespace host {
namespace {

unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string ResolveDosPath(std::string_view dosPath) {
    FilePlace place;
    // A failed walk is not reported: the caller gets the typed text back with only its separators
    // changed.
    if (!WalkToPlace(std::string(dosPath), PathStyle::Dos, "open", place).Failed()) return place.Path();
    std::string typed(dosPath);
    for (char& c : typed)
        if (c == '\\') c = '/';
    return typed;
}

}  // namespace host
