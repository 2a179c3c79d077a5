// SPDX-License-Identifier: MIT
// The inputs that once made a fuzz target fail, kept in fuzz/crashes/TARGET/, replayed
// through the target's own entry point. A fault that comes back crashes, aborts or trips a
// sanitizer here as it did in the fuzzer; the name of the input is printed before each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

TEST(FuzzReplay, EveryKeptInputRunsThrough) {
    const fs::path dir = KEELSWAP_FUZZ_CRASHES;
    std::vector<fs::path> inputs;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        std::fprintf(stderr, "replaying %s\n", input.c_str());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << input;
    }
    std::printf("%zu kept inputs in %s\n", inputs.size(), dir.c_str());
}

}  // namespace
