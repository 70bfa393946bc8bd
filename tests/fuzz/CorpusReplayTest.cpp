// Every seed and every input that ever broke a reader, replayed through the fuzz entries: a crash, a
// sanitizer report or a broken property aborts the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/alloc/AllocationCounter.h"
#include "tests/fuzz/StateFuzzTargets.h"

namespace Brevane::Fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    int (*entry)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"processorState", processorState}, {"componentState", componentState}, {"uiState", uiState},
    {"answerFile", answerFile},         {"skipFile", skipFile},           {"auProgramArchive", auProgramArchive},
};

std::vector<fs::path> corpusFiles(const std::string& target)
{
    std::vector<fs::path> files;
    for (const char* kind : {"seed", "regression"}) {
        const fs::path folder = fs::path(LUMIVO_FUZZ_CORPUS) / target / kind;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class CorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryInputRunsCleanWithWorkInProportion)
{
    const Target& target = GetParam();
    const std::vector<fs::path> files = corpusFiles(target.name);
    ASSERT_FALSE(files.empty()) << target.name;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TestSupport::AllocationCounter counter;
        EXPECT_EQ(0, target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << file;
        // The stalls these inputs once caused came from believing their counts: the readers' work follows
        // the input, a few dozen bytes asked for each byte read beyond a fixed start-up.
        EXPECT_LE(counter.counted().bytes, 64 * bytes.size() + 256 * 1024) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}
}
