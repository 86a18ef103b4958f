// Replays the seed corpus and the kept crashes of one fuzz target through
// its LLVMFuzzerTestOneInput. A failure is a crash of this process (or an
// escaped exception); the last "replaying" line names the input.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace sidrel {
namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void replayFolder(const std::string& kind)
{
    const auto folder = std::filesystem::path(SIDREL_FUZZ_INPUTS) / kind / SIDREL_FUZZ_NAME;
    for (const auto& input : inputsIn(folder)) {
        std::cerr << "replaying " << input.string() << std::endl;
        const std::string content = test::readFile(input);
        // An exactly sized copy, so that reading past the end leaves the block.
        const std::vector<std::uint8_t> bytes(content.begin(), content.end());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << input;
    }
}

TEST(FuzzReplay, Regressions)
{
    replayFolder("regressions");
}

TEST(FuzzReplay, Corpus)
{
    replayFolder("corpus");
}

}  // namespace
}  // namespace sidrel
