// SPDX-License-Identifier: MIT
#include "convert/tag_twins.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/run_stop.h"
#include "base/strings.h"
#include "convert/convert_areas.h"
#include "host/console/byte_scan.h"

namespace convert {
namespace {

static_assert(LongestTag <= 64, "a bit for every byte of a tag");

// The keys are ordered by the top 33 bits of the folded hash, three passes of 11 bits:
// the keys of one such value form a group (nearly always of one), in which equal hashes are
// found by looking at each.
constexpr int DigitBits = 11, Passes = 3;
constexpr int GroupShift = 64 - DigitBits * Passes;

uint64_t GroupOf(const TagTwins::Key& key) {
    return key.folded >> GroupShift;
}

// Sorts keys by their group, through scratch (as long as keys afterwards).
void SortByGroup(std::vector<TagTwins::Key>& keys, std::vector<TagTwins::Key>& scratch) {
    scratch.resize(keys.size());
    for (int pass = 0; pass < Passes; ++pass) {
        const int shift = GroupShift + DigitBits * pass;
        size_t at[size_t{1} << DigitBits] = {};
        for (const TagTwins::Key& key : keys)
            ++at[(key.folded >> shift) & ((1U << DigitBits) - 1)];
        size_t sum = 0;
        for (size_t& n : at)
            sum += std::exchange(n, sum);
        for (const TagTwins::Key& key : keys)
            scratch[at[(key.folded >> shift) & ((1U << DigitBits) - 1)]++] = key;
        keys.swap(scratch);
    }
}

// The folded hashes of one group (keys of the same group, nearly always one) that are met
// with two different sets of lower-case bits go to the suspects, each once.
void TwinsInGroup(const TagTwins::Key* keys, size_t count, std::vector<uint64_t>& suspects) {
    for (size_t a = 0; a < count; ++a) {
        const uint64_t folded = keys[a].folded;
        bool seen = false;  // an earlier key of the group has this hash: it was looked at
        for (size_t b = 0; b < a && !seen; ++b)
            seen = keys[b].folded == folded;
        if (seen) continue;
        for (size_t c = a + 1; c < count; ++c) {
            if (keys[c].folded != folded || keys[c].lowered == keys[a].lowered) continue;
            suspects.push_back(folded);
            break;
        }
    }
}

// The keys in group order: only a group of more than one key is looked into.
void ScanGroups(const std::vector<TagTwins::Key>& keys, std::vector<uint64_t>& suspects) {
    const size_t count = keys.size();
    for (size_t i = 0; i < count;) {
        const uint64_t group = GroupOf(keys[i]);
        size_t end = i + 1;
        while (end < count && GroupOf(keys[end]) == group)
            ++end;
        if (end - i > 1) TwinsInGroup(keys.data() + i, end - i, suspects);
        i = end;
    }
}

}  // namespace

uint64_t TagTwins::FoldedHash(std::string_view tag) {
    return KeyOf(tag).folded;
}

// The tag is taken eight bytes at a time, zeros after its end: a word of ASCII has its case
// folded by word arithmetic, a word with a byte of 80h or above goes byte by byte through the
// case table.
TagTwins::Key TagTwins::KeyOf(std::string_view tag) {
    const size_t size = tag.size();
    uint64_t h = 0xCBF29CE484222325ULL, lowered = 0;
    for (size_t i = 0; i < size; i += 8) {
        const size_t left = size - i;
        uint64_t word = 0;
        if (left >= 8) {
            word = host::LoadLeWord(tag.data() + i);
        } else if (size >= 8) {
            // The word that ends with the tag, its bytes before these shifted out.
            word = host::LoadLeWord(tag.data() + size - 8) >> (8 * (8 - left));
        } else {
            for (size_t k = 0; k < left; ++k)
                word |= uint64_t{static_cast<uint8_t>(tag[k])} << (8 * k);
        }
        uint64_t up = 0, low = 0;  // the word in upper case, and a bit for each byte folded
        if ((word & host::EachByte(0x80)) == 0) {
            // 80h in each byte from "a" to "z": at "a" or above, and not above "z".
            const uint64_t lower = (word + host::EachByte(0x80 - 'a')) &
                                   ~(word + host::EachByte(0x7F - 'z')) & host::EachByte(0x80);
            up = word - (lower >> 2);
            low = (lower * 0x0002040810204081ULL) >> 56;  // the high bits gathered, the first byte's lowest
        } else {
            for (unsigned k = 0; k < 8; ++k) {
                const auto c = static_cast<uint8_t>(word >> (8 * k));
                const uint8_t u = base::UpCaseChar(c);
                up |= uint64_t{u} << (8 * k);
                low |= uint64_t{u != c} << k;
            }
        }
        h = (h ^ up) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
        lowered |= low << i;
    }
    // The top bits order the keys: every bit of the hash mixed into them.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return {h, lowered};
}

void TagTwins::Expect(size_t expected) {
    expected_ = expected;
    keys_.reserve(std::min(expected, held_));
}

void TagTwins::SpillBatch() {
    if (!file_.IsOpen()) {
        if (!file_.Open()) {
            spillFailed_ = true;
            return;
        }
        // Parts of about half a batch each, of the areas expected: each part of every batch
        // together fits the room the batches had.
        const size_t wanted = std::bit_ceil(std::max<size_t>(2 * expected_ / held_, 1));
        partBits_ = std::clamp(std::countr_zero(wanted), MinPartBits, MaxPartBits);
    }
    std::vector<uint32_t> starts = InParts(keys_);
    if (!file_.Append(keys_.data(), keys_.size() * sizeof(Key))) {
        spillFailed_ = true;  // these keys and all later ones stay in memory
        return;
    }
    runs_.push_back({file_.Size() / sizeof(Key) - keys_.size(), std::move(starts)});
    keys_.clear();
}

std::vector<uint32_t> TagTwins::InParts(std::vector<Key>& keys) const {
    const auto partOf = [this](const Key& key) {
        return static_cast<size_t>(key.folded >> (64 - partBits_));
    };
    std::vector<uint32_t> starts((size_t{1} << partBits_) + 1, 0);
    for (const Key& key : keys)
        ++starts[partOf(key) + 1];
    for (size_t p = 1; p < starts.size(); ++p)
        starts[p] += starts[p - 1];
    // In place: each key swapped into the next free place of its part until the place it
    // leaves belongs to that part's keys.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (size_t p = 0; p + 1 < starts.size(); ++p) {
        while (next[p] < starts[p + 1]) {
            const size_t to = partOf(keys[next[p]]);
            if (to == p)
                ++next[p];
            else
                std::swap(keys[next[p]], keys[next[to]++]);
        }
    }
    return starts;
}

std::vector<uint64_t> TagTwins::Suspects() {
    std::vector<uint64_t> suspects;
    if (runs_.empty()) {
        SortByGroup(keys_, scratch_);
        ScanGroups(keys_, suspects);
    } else {
        // The last batch goes to the file too; what the file did not take stays in memory.
        if (!keys_.empty() && !spillFailed_) SpillBatch();
        // keys_ holds each part in turn, in the room the batches had.
        std::vector<Key> kept;
        if (spillFailed_) kept.swap(keys_);
        const std::vector<uint32_t> keptStarts = InParts(kept);
        // One part at a time: its keys from every batch, sorted together, in the order of
        // the parts. A group lies inside a part (the part is the top bits of the group).
        for (size_t p = 0; p + 1 < keptStarts.size(); ++p) {
            keys_.clear();
            for (const Run& run : runs_) {
                const size_t n = run.starts[p + 1] - run.starts[p];
                if (n == 0) continue;
                const size_t at = keys_.size();
                keys_.resize(at + n);
                base::CheckDos(file_.ReadAt((run.first + run.starts[p]) * sizeof(Key), keys_.data() + at,
                                            n * sizeof(Key)),
                               ConvertAreasPlace);
            }
            keys_.insert(keys_.end(), kept.begin() + keptStarts[p], kept.begin() + keptStarts[p + 1]);
            SortByGroup(keys_, scratch_);
            ScanGroups(keys_, suspects);
        }
    }
    std::sort(suspects.begin(), suspects.end());
    keys_ = {};
    scratch_ = {};
    file_ = host::SpillFile();  // its room in /tmp given back before the outputs are written
    return suspects;
}

}  // namespace convert
