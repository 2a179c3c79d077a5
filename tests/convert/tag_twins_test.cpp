// SPDX-License-Identifier: MIT
// The search for tags equal but for case: the same answer whether the keys stay in memory or
// go to the unnamed file in batches, and where that file cannot be made or written.
#include "convert/tag_twins.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/system_faults.h"

namespace {

using convert::TagTwins;

// The folded hashes of the tags, sorted, as Suspects gives them.
std::vector<uint64_t> HashesOf(const std::vector<std::string>& tags) {
    std::vector<uint64_t> hashes;
    for (const std::string& tag : tags)
        hashes.push_back(TagTwins::FoldedHash(tag));
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

std::vector<uint64_t> SuspectsOf(const std::vector<std::string>& tags, size_t held) {
    TagTwins twins(held);
    for (const std::string& tag : tags)
        twins.Add(tag);
    return twins.Suspects();
}

// Many distinct tags, with the ones of a case around them.
std::vector<std::string> Among(std::vector<std::string> tags) {
    std::vector<std::string> all;
    for (int i = 0; i < 20; ++i)
        all.push_back("FILLER." + std::to_string(i));
    all.insert(all.begin() + 3, tags.front());
    for (size_t i = 1; i < tags.size(); ++i)
        all.push_back(tags[i]);
    return all;
}

// A key of a tag of every length (a word at a time, the last one short): a bit for each
// lower-case byte where it stands, and the hash of the tag in upper case; a byte changed
// anywhere changes the hash.
TEST(TagTwins, TheKeyOfATagOfEveryLengthHoldsEachOfItsBytes) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t size = 1; size <= convert::LongestTag; ++size) {
        SCOPED_TRACE(size);
        std::string tag, upper;
        uint64_t lowered = 0;
        for (size_t i = 0; i < size; ++i) {
            const bool low = i % 3 != 1;
            const char c = i % 5 == 4 ? '.' : letters[(i * 7) % 26];
            tag += low ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (low && c != '.') lowered |= uint64_t{1} << i;
        }
        const TagTwins::Key key = TagTwins::KeyOf(tag);
        EXPECT_EQ(key.lowered, lowered);
        EXPECT_EQ(key.folded, TagTwins::KeyOf(upper).folded);
        EXPECT_EQ(TagTwins::KeyOf(upper).lowered, 0u);
        for (size_t i = 0; i < size; ++i) {
            std::string other = upper;
            other[i] = '#';
            EXPECT_NE(TagTwins::KeyOf(other).folded, key.folded) << "byte " << i;
        }
    }
}

const struct TagCase {
    const char* what;
    std::vector<std::string> tags;
    std::vector<std::string> twins;  // one tag of each spelling met twice
} TagCases[] = {
    {"distinct tags", {"FIDO.SYSOP", "FIDO.CHAT", "LOCAL"}, {}},
    {"the same tag again", {"FIDO.SYSOP", "FIDO.CHAT", "FIDO.SYSOP", "FIDO.SYSOP"}, {}},
    {"twins", {"Local.Files", "LOCAL.FILES"}, {"LOCAL.FILES"}},
    {"two pairs, each also again", {"A", "b", "a", "B", "A", "b"}, {"A", "B"}},
    // Code page 437 bytes in octal: 201 is 81h (u with diaeresis), 232 is 9Ah (its upper case).
    {"an accented letter and its upper case", {"\201BER", "\232BER"}, {"\232BER"}},
    {"an accented letter and a plain one", {"\201BER", "UBER"}, {}},
    {"a letter apart at the start of eight bytes", {"fido.Net", "Fido.Net"}, {"FIDO.NET"}},
    {"a letter apart in the second eight bytes",
     {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOp"},
     {"ABCDEFGHIJKLMNOP"}},
    {"accented after the first eight bytes",
     {"LOCAL.FILES.\201BER", "local.files.\232ber", "LOCAL.FILES.\201BER"},
     {"LOCAL.FILES.\232BER"}},
    {"accented and plain after the first eight bytes", {"LOCAL.FILES.\201", "LOCAL.FILES.U"}, {}},
    {"twins far apart", Among({"Far.Away", "FAR.AWAY"}), {"FAR.AWAY"}},
    {"the same tag far apart", Among({"FAR.AWAY", "FAR.AWAY"}), {}},
    {"three spellings", Among({"far.away", "Far.Away", "FAR.AWAY", "Far.Away"}), {"FAR.AWAY"}},
};

// Held in memory, and held two or three at a time, the rest in the file in sorted batches.
constexpr size_t HeldSizes[] = {TagTwins::HeldKeys, 2, 3};

TEST(TagTwins, TheSuspectsAreTheTagsMetWithTwoSpellingsHeldOrSpilled) {
    for (const TagCase& c : TagCases) {
        for (const size_t held : HeldSizes) {
            SCOPED_TRACE(std::string(c.what) + ", held " + std::to_string(held));
            TagTwins twins(held);
            for (const std::string& tag : c.tags)
                twins.Add(tag);
            EXPECT_EQ(twins.Spilled(), c.tags.size() >= held);
            EXPECT_EQ(twins.Suspects(), HashesOf(c.twins));
        }
    }
}

// Keys whose hashes share their top bits (the sort's groups) or the whole hash: only the same
// hash with other lower-case bits is a suspect, wherever the keys stand among each other.
TEST(TagTwins, HashesThatMeetInPartOrWholeAreToldApartByTheirSpellingBits) {
    constexpr uint64_t Top = 0xABCDEF0123ULL << 31;  // one group: the top 33 bits alike
    const struct Case {
        const char* what;
        std::vector<TagTwins::Key> keys;
        std::vector<uint64_t> suspects;
    } cases[] = {
        {"one group, each hash once", {{Top | 1, 0}, {Top | 2, 1}, {Top | 3, 2}}, {}},
        {"one group, the same key twice between others", {{Top | 1, 5}, {Top | 2, 5}, {Top | 1, 5}}, {}},
        {"one group, one hash with two spellings", {{Top | 1, 5}, {Top | 2, 4}, {Top | 1, 4}}, {Top | 1}},
        {"two hashes with two spellings",
         {{Top | 2, 1}, {Top | 1, 1}, {Top | 7, 0}, {Top | 2, 0}, {Top | 1, 2}},
         {Top | 1, Top | 2}},
        {"neighbouring groups", {{Top | 9, 1}, {(Top + (1ULL << 31)) | 9, 2}}, {}},
        {"a group of twins after a lone key of the group before",
         {{(Top - (1ULL << 31)) | 3, 0}, {Top | 3, 1}, {Top | 3, 2}},
         {Top | 3}},
        {"a group of twins before a lone key of the group after",
         {{Top | 3, 1}, {(Top + (1ULL << 31)) | 3, 0}, {Top | 3, 2}},
         {Top | 3}},
    };
    for (const Case& c : cases) {
        for (const size_t held : HeldSizes) {
            SCOPED_TRACE(std::string(c.what) + ", held " + std::to_string(held));
            TagTwins twins(held);
            for (const TagTwins::Key& key : c.keys)
                twins.AddKey(key);
            EXPECT_EQ(twins.Suspects(), c.suspects);
        }
    }
}

// A file that cannot be made, or a batch that cannot be written, leaves the keys in memory:
// the same suspects.
TEST(TagTwins, WithoutTheFileTheKeysStayInMemoryWithTheSameAnswer) {
    const std::vector<std::string> tags = Among({"Far.Away", "FAR.AWAY", "FILLER.3", "filler.4"});
    const std::vector<uint64_t> expected = HashesOf({"FAR.AWAY", "FILLER.4"});
    const testing_support::CallFault faults[] = {
        {testing_support::Call::Openat, 1, EMFILE},  // the walk to /tmp, or the file
        {testing_support::Call::Write, 1, ENOSPC},   // the first batch
        {testing_support::Call::Write, 3, ENOSPC},   // a later one, the first two in the file
        {testing_support::Call::Write, 2, 0},        // a batch written in part
    };
    for (const testing_support::CallFault& fault : faults) {
        SCOPED_TRACE(testing::PrintToString(fault));
        testing_support::FaultySystem faulty(fault);
        std::vector<uint64_t> suspects = SuspectsOf(tags, 2);
        EXPECT_TRUE(faulty.Hit());
        EXPECT_EQ(suspects, expected);
    }
}

}  // namespace
