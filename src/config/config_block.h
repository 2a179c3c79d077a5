#pragma once
// The settings block. It is initialised data of the program, stored in the executable byte
// for byte as laid out here and found there by its marker when the setup saves it. Offsets
// are decimal from the block's first byte; words are little-endian.

#include <cstddef>
#include <cstdint>

#include "base/key_reader_data.h"
#include "base/little_endian.h"

namespace config {

using base::CountedString;
using base::LeWord;

constexpr int GroupCount = 26;  // groups 1 to 26 are the letters A to Z
constexpr size_t PathCapacity = 127;
constexpr size_t BlockSize = 1248;
constexpr size_t SavedOffset = 8;                      // the save writes from here ...
constexpr size_t SavedSize = BlockSize - SavedOffset;  // ... to the block's end: 1,240 bytes

using FlagBytes = uint8_t[4];  // flags A, B, C, D; in each byte bit 0 is flag 1

struct BlockTail {
    uint8_t ToolkitReserved[4];     // 1140
    base::KeyReaderData KeyReader;  // 1144
    uint8_t Unused;                 // 1181
    uint8_t RunTimeData[66];        // 1182; the file-open mode 2 at 1240
};
static_assert(sizeof(BlockTail) == 108);

struct ConfigBlock {
    uint8_t Reserved[2];                         //    0
    CountedString<5> ConfigMarker;               //    2
    uint8_t Configured;                          //    8  0: never set up
    uint8_t MakeConfigBbs;                       //    9  switches: non-zero is on
    uint8_t MakeMessagesRa;                      //   10
    uint8_t MakeAreasBbs;                        //   11
    uint8_t MakeFolderSys;                       //   12
    uint8_t ReservedByte;                        //   13
    CountedString<PathCapacity> ImailArPath;     //   14
    CountedString<PathCapacity> ConfigBbsPath;   //  142
    CountedString<PathCapacity> MessagesRaPath;  //  270
    CountedString<PathCapacity> AreasBbsPath;    //  398
    CountedString<PathCapacity> FolderSysPath;   //  526
    LeWord DefaultReadSecurity;                  //  654
    LeWord DefaultWriteSecurity;                 //  656
    LeWord DefaultSysopSecurity;                 //  658
    FlagBytes DefaultReadFlags;                  //  660
    FlagBytes DefaultWriteFlags;                 //  664
    FlagBytes DefaultSysopFlags;                 //  668
    LeWord GroupReadSecurity[GroupCount];        //  672
    FlagBytes GroupReadFlags[GroupCount];        //  724
    LeWord GroupWriteSecurity[GroupCount];       //  828
    FlagBytes GroupWriteFlags[GroupCount];       //  880
    LeWord GroupSysopSecurity[GroupCount];       //  984
    FlagBytes GroupSysopFlags[GroupCount];       // 1036
    BlockTail Tail;                              // 1140
};
static_assert(sizeof(ConfigBlock) == BlockSize);
static_assert(offsetof(ConfigBlock, Configured) == 8);
static_assert(offsetof(ConfigBlock, ImailArPath) == 14);
static_assert(offsetof(ConfigBlock, FolderSysPath) == 526);
static_assert(offsetof(ConfigBlock, DefaultReadSecurity) == 654);
static_assert(offsetof(ConfigBlock, DefaultReadFlags) == 660);
static_assert(offsetof(ConfigBlock, GroupReadSecurity) == 672);
static_assert(offsetof(ConfigBlock, GroupReadFlags) == 724);
static_assert(offsetof(ConfigBlock, GroupWriteSecurity) == 828);
static_assert(offsetof(ConfigBlock, GroupSysopFlags) == 1036);
static_assert(offsetof(ConfigBlock, Tail) == 1140);
static_assert(offsetof(ConfigBlock, Tail.KeyReader.KeypadCommaAsPoint) == 1145);
static_assert(offsetof(ConfigBlock, Tail.KeyReader.AltLetterTable) == 1146);

// The settings block as the program's file holds it: the storage that the save finds in the
// executable after its marker. The main flow alone reads it, once, into the run's settings
// (app/run.h); nothing changes it while the program runs. Not const: a save changes its
// bytes in the file, so the compiler must read them where they lie rather than fold them.
extern ConfigBlock TheConfig;

// A security level and its four flag bytes; GroupAccess the three of a group.
struct AccessSet {
    uint16_t Security;
    uint8_t Flags[4];
};
struct GroupAccess {
    AccessSet Read, Write, Sysop;
};

// The access of group 1 to 26 (letter minus 64).
GroupAccess GroupAccessOf(const ConfigBlock& block, int group);
// The default access (given to areas whose group letter is not A to Z).
GroupAccess DefaultAccess(const ConfigBlock& block);
void SetGroupAccess(ConfigBlock& block, int group, const GroupAccess& access);

// The block's bytes.
inline const uint8_t* BlockBytes(const ConfigBlock& block) {
    return reinterpret_cast<const uint8_t*>(&block);
}
inline uint8_t* BlockBytes(ConfigBlock& block) {
    return reinterpret_cast<uint8_t*>(&block);
}

}  // namespace config
