#pragma once
// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4), for the manifests of kept generations: a kept or written file is
// known again by its hash. Fed in pieces of any size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

class Sha256 {
  public:
    Sha256();
    void Add(const void* data, size_t size);
    // The digest of everything added; the object is spent afterwards.
    std::array<uint8_t, 32> Finish();
    // The digest as 64 lowercase hexadecimal digits.
    std::string FinishHex();

  private:
    void Block(const uint8_t* block);
    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace base
