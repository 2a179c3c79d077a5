#pragma once
// SPDX-License-Identifier: MIT
// The settings block as the program ships. Evaluated by the compiler: the program's own
// instance is constant-initialised from it, so its bytes land in the executable's data once.
// Only the tests and the tools call ShippedConfigBlock at run time; the program itself must
// not, or a second copy of the marker would appear in its file. What the program builds at
// run time (the defaults of a settings file) starts from ShippedSettings, which holds no
// marker: such a block is never saved into a program file.

#include "config/config_block.h"

namespace config {

namespace detail {
constexpr CountedString<PathCapacity> ShippedPath(const char* name) {
    CountedString<PathCapacity> path{};
    size_t n = 0;
    while (name[n] != '\0') {
        path.text[n] = static_cast<uint8_t>(name[n]);
        ++n;
    }
    path.length = static_cast<uint8_t>(n);
    return path;
}
}  // namespace detail

constexpr ConfigBlock ShippedSettings() {
    ConfigBlock block{};
    block.Configured = 0;
    block.MakeConfigBbs = 0;
    block.MakeMessagesRa = 1;
    block.MakeAreasBbs = 0;
    block.MakeFolderSys = 0;
    block.ImailArPath = detail::ShippedPath("IMAIL.AR");
    block.ConfigBbsPath = detail::ShippedPath("CONFIG.BBS");
    block.MessagesRaPath = detail::ShippedPath("MESSAGES.RA");
    block.AreasBbsPath = detail::ShippedPath("AREAS.BBS");
    block.FolderSysPath = detail::ShippedPath("FOLDER.SYS");
    block.Tail.KeyReader.KeypadCommaAsPoint = 1;
    const char letters[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
    for (size_t i = 0; i < sizeof block.Tail.KeyReader.AltLetterTable; ++i) {
        block.Tail.KeyReader.AltLetterTable[i] = letters[i];
    }
    block.Tail.RunTimeData[1240 - 1182] = 2;  // the run-time's file-open mode
    return block;
}

constexpr ConfigBlock ShippedConfigBlock() {
    ConfigBlock block = ShippedSettings();
    // The marker by which the save finds the block in the executable.
    block.ConfigMarker = {5, {'C', 'F', 'C', 'F', '!'}};
    return block;
}

}  // namespace config
