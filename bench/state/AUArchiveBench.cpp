// Hostile Audio Unit program archives through their reader, each naming a count or length far beyond
// its text: programArchive/<case>.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "Kestrix/backends/au/AUProgramArchive.h"

namespace {

void programArchive(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        Brevane::ProgramMemories read;
        try {
            Brevane::readProgramArchive(text, read);
        } catch (const std::runtime_error&) {
        }
    }
}

BENCHMARK_CAPTURE(programArchive, huge_program_count, "22 serialization::archive 9 0 0 4294967295 0\n");
BENCHMARK_CAPTURE(programArchive, huge_value_count,
                  "22 serialization::archive 9 0 0 1 0 0 0 1 A 0 0 0 0 99999999999 0\n");
BENCHMARK_CAPTURE(programArchive, huge_string_length, "22 serialization::archive 9 0 0 1 0 0 0 4000000000 A\n");

}
