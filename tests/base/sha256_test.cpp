// SPDX-License-Identifier: MIT
// SHA-256 against the standard's test vectors, and fed in pieces of every size.
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Digest of the text given in a single Add, from a fresh hash each time.
std::string Hex(const std::string& text) {
    base::Sha256 hash;
    hash.Add(text.data(), text.size());
    return hash.FinishHex();
}

TEST(Sha256, StandardVectors) {
    const struct {
        std::string text, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the length just fits, just does not, and a whole block.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    // Padding adds one byte and an 8-byte length: 55 + 9 fills one 64-byte block, while 56 + 9 =
    // 65 spills into a second. The trace shows the size, since one text is a million bytes long.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(Hex(c.text), c.digest);
    }
}

TEST(Sha256, PiecesOfAnySizeGiveTheWholeDigest) {
    std::string text;
    // As 7 is odd, the first 256 bytes all differ, so a piece lost, repeated or swapped changes
    // the input.
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>(i * 7 + 3);
    const std::string whole = Hex(text);
    // Sizes run from below one 64-byte block to just past two. The last piece may be shorter: at
    // 130 the pieces are 130, 130 and 40 bytes.
    for (size_t piece = 1; piece <= 130; ++piece) {
        SCOPED_TRACE(piece);
        base::Sha256 hash;
        for (size_t at = 0; at < text.size(); at += piece)
            hash.Add(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(hash.FinishHex(), whole);
    }
}

}  // namespace
