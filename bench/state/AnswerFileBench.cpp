// The update check's answer file loaded from the support folder, at the limits the check writes and
// beyond: answerFile/<case>. The label says whether it loaded.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "Kestrix/util/Files.h"
#include "update/UpdateChecker.h"
#include "update/UpdateFiles.h"

namespace {

// A boost text archive of a tree of children empty nodes below a chain of depth levels.
std::string crowded(size_t children, int depth)
{
    std::string text = "22 serialization::archive 18 0 0 ";
    for (int level = 0; level < depth; ++level)
        text += level == 0 ? "1 0 0 0 4 list " : "1 0 4 list ";
    text += std::to_string(children) + " 0 ";
    for (size_t i = 0; i < children; ++i)
        text += "0  0 0 0  ";
    for (int level = 0; level <= depth; ++level)
        text += "0  ";
    return text + "\n";
}

void writeAnswerFile(const std::string& text)
{
    char* folder = supportDirectoryPath(164);
    if (!folder)
        return;
    std::ofstream out(std::string(folder) + "/" + kAnswerFileName, std::ios::binary | std::ios::trunc);
    std::free(folder);
    out << text;
}

void answerFile(benchmark::State& state, size_t children, int depth)
{
    const std::string text = crowded(children, depth);
    writeAnswerFile(text);
    bool loaded = false;
    for (auto _ : state) {
        boost::property_tree::ptree answer;
        loaded = loadAnswerFile(164, answer);
    }
    state.SetLabel(loaded ? "loaded" : "refused");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK_CAPTURE(answerFile, as_many_nodes_as_a_json_answer_holds, kUpdateJsonLimit / 2, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(answerFile, more_nodes, kUpdateJsonLimit, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(answerFile, the_most_nodes_deeply_nested, kUpdateJsonLimit / 2 - 200, 120)
    ->Unit(benchmark::kMillisecond);

}
