// SPDX-License-Identifier: MIT
#include "convert/tag_twins.h"

#include <algorithm>
#include <cstring>
#include <queue>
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

// The keys in group order, one group at a time: the folded hashes of a group met with two
// different sets of lower-case bits go to the suspects.
class GroupScan {
  public:
    explicit GroupScan(std::vector<uint64_t>& suspects) : suspects_(suspects) {}
    void Take(const TagTwins::Key& key) {
        if (!seen_.empty() && GroupOf(key) != group_) End();
        group_ = GroupOf(key);
        for (Seen& s : seen_) {
            if (s.folded != key.folded) continue;
            s.twins = s.twins || s.lowered != key.lowered;
            return;
        }
        seen_.push_back({key.folded, key.lowered, false});
    }
    void End() {
        for (const Seen& s : seen_)
            if (s.twins) suspects_.push_back(s.folded);
        seen_.clear();
    }

  private:
    struct Seen {
        uint64_t folded, lowered;
        bool twins;
    };
    std::vector<uint64_t>& suspects_;
    std::vector<Seen> seen_;  // the distinct folded hashes of the group, with the first bits of each
    uint64_t group_ = 0;
};

}  // namespace

uint64_t TagTwins::FoldedHash(std::string_view tag) {
    return KeyOf(tag).folded;
}

// The tag is taken eight bytes at a time, zeros after its end: a word of ASCII has its case
// folded by word arithmetic, a word with a byte of 80h or above goes byte by byte through the
// case table.
TagTwins::Key TagTwins::KeyOf(std::string_view tag) {
    char bytes[64] = {};
    std::memcpy(bytes, tag.data(), std::min(tag.size(), sizeof bytes));
    uint64_t h = 0xCBF29CE484222325ULL, lowered = 0;
    for (size_t i = 0; i < tag.size(); i += 8) {
        const uint64_t word = host::LoadLeWord(bytes + i);
        uint64_t up = 0, low = 0;  // the word in upper case, and a bit for each byte folded
        if ((word & host::EachByte(0x80)) == 0) {
            // 80h in each byte from "a" to "z": at "a" or above, and not above "z".
            const uint64_t lower = (word + host::EachByte(0x80 - 'a')) &
                                   ~(word + host::EachByte(0x7F - 'z')) & host::EachByte(0x80);
            up = word - (lower >> 2);
            low = (lower * 0x0002040810204081ULL) >> 56;  // the high bits gathered, the first byte's lowest
        } else {
            for (unsigned k = 0; k < 8; ++k) {
                const auto c = static_cast<uint8_t>(bytes[i + k]);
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
    keys_.reserve(std::min(expected, held_));
}

void TagTwins::SpillBatch() {
    if (!file_.IsOpen() && !file_.Open()) {
        spillFailed_ = true;
        return;
    }
    SortByGroup(keys_, scratch_);
    if (!file_.Append(keys_.data(), keys_.size() * sizeof(Key))) {
        spillFailed_ = true;  // these keys and all later ones stay in memory
        return;
    }
    runs_.push_back({file_.Size() / sizeof(Key) - keys_.size(), keys_.size()});
    keys_.clear();
}

std::vector<uint64_t> TagTwins::Suspects() {
    std::vector<uint64_t> suspects;
    GroupScan scan(suspects);
    SortByGroup(keys_, scratch_);
    if (runs_.empty()) {
        for (const Key& key : keys_)
            scan.Take(key);
    } else {
        // Each batch in the file read through a window of its own, carved from the scratch
        // room; the keys still held are one more batch, in place.
        struct Source {
            const Key* at;
            const Key* end;
            uint64_t next;  // in the file: the index of the key after the window
            uint64_t left;  // in the file: the keys after the window
            Key* window;
            size_t windowKeys;
        };
        const size_t windowKeys = std::max<size_t>(held_ / runs_.size(), 64);
        scratch_.resize(windowKeys * runs_.size());
        std::vector<Source> sources;
        for (size_t i = 0; i < runs_.size(); ++i) {
            Key* window = scratch_.data() + i * windowKeys;
            sources.push_back({window, window, runs_[i].first, runs_[i].keys, window, windowKeys});
        }
        sources.push_back({keys_.data(), keys_.data() + keys_.size(), 0, 0, nullptr, 0});
        const auto refill = [this](Source& s) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(s.left, s.windowKeys));
            base::CheckDos(file_.ReadAt(s.next * sizeof(Key), s.window, n * sizeof(Key)), ConvertAreasPlace);
            s.at = s.window;
            s.end = s.window + n;
            s.next += n;
            s.left -= n;
        };
        using Head = std::pair<uint64_t, size_t>;  // a source's next group, and the source
        std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].at == sources[i].end && sources[i].left > 0) refill(sources[i]);
            if (sources[i].at != sources[i].end) heads.emplace(GroupOf(*sources[i].at), i);
        }
        while (!heads.empty()) {
            Source& s = sources[heads.top().second];
            heads.pop();
            scan.Take(*s.at++);
            if (s.at == s.end && s.left > 0) refill(s);
            if (s.at != s.end) heads.emplace(GroupOf(*s.at), static_cast<size_t>(&s - sources.data()));
        }
    }
    scan.End();
    std::sort(suspects.begin(), suspects.end());
    keys_ = {};
    scratch_ = {};
    return suspects;
}

}  // namespace convert
