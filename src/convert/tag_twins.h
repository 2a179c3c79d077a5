#pragma once
// SPDX-License-Identifier: MIT
// The search for tags that are equal but for case, in memory that stays the same whatever the
// number of areas. Each tag gives a key of 16 bytes: a 64-bit hash of its bytes in upper case
// (the folded hash) and a bit for each of its bytes that is a lower-case letter. Two tags of
// one upper-case spelling are the same tag exactly when those bits are the same, so the same
// tag twice (the same area listed again) is no suspect; a folded hash met with two different
// sets of bits is. The caller looks at the suspects' tags again to name them, which also
// clears two different spellings whose hashes meet.
//
// Up to HeldKeys keys are held; each full batch of them, in parts by the top bits of the
// hash, goes to an unnamed file (host/files/spill_file.h). At the end each part of every
// batch is read and sorted together, one part after the other: a part of the areas expected
// is about half a batch. Where that file cannot be made or written, the keys stay in memory: the
// answer is the same, only the memory grows with the areas.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "convert/imail_area.h"
#include "host/files/spill_file.h"

namespace convert {

class TagTwins {
  public:
    // 512 KiB of keys (and as much again to sort them where they all stay in memory).
    static constexpr size_t HeldKeys = 32768;

    explicit TagTwins(size_t heldKeys = HeldKeys) : held_(heldKeys) {}
    // Room for the keys of about expected tags (at most those held).
    void Expect(size_t expected);
    // A tag of at most LongestTag bytes, not empty.
    void Add(std::string_view tag) { AddKey(KeyOf(tag)); }
    // The folded hashes met with more than one spelling, sorted; once, after the last Add.
    std::vector<uint64_t> Suspects();

    static uint64_t FoldedHash(std::string_view tag);

    struct Key {
        uint64_t folded;
        uint64_t lowered;  // bit n: byte n is a lower-case letter
    };
    static Key KeyOf(std::string_view tag);
    // A key as Add makes it, for a test that makes hashes meet.
    void AddKey(Key key) {
        keys_.push_back(key);
        if (keys_.size() >= held_ && !spillFailed_) SpillBatch();
    }
    // Whether keys went to the file.
    bool Spilled() const { return !runs_.empty(); }

  private:
    // A batch in the file, in parts by the top bits of the hash.
    struct Run {
        uint64_t first;                // the index of its first key in the file
        std::vector<uint32_t> starts;  // where each part begins in the batch, and the end
    };
    static constexpr int MinPartBits = 1, MaxPartBits = 16;
    void SpillBatch();
    // Puts the keys in the order of their parts, and gives where each part begins, and the end.
    std::vector<uint32_t> InParts(std::vector<Key>& keys) const;

    size_t held_;
    size_t expected_ = 0;
    int partBits_ = MinPartBits;
    std::vector<Key> keys_, scratch_;
    host::SpillFile file_;
    bool spillFailed_ = false;
    std::vector<Run> runs_;  // the sorted batches in the file
};

}  // namespace convert
