// The Audio Unit's program archive reader; its own file, for its names differ from the VST3 state's.
#include "tests/fuzz/StateFuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Kestrix/backends/au/AUProgramArchive.h"

namespace Brevane::Fuzz {

// Returns 0 for every input. An archive whose reading throws runtime_error is rejected. An
// accepted one must write, read back without throwing and equal what was first read, or the
// process aborts.
int auProgramArchive(const uint8_t* data, size_t size)
{
    ProgramMemories memories;
    try {
        readProgramArchive(std::string(reinterpret_cast<const char*>(data), size), memories);
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::string text;
    ProgramMemories again;
    bool ok = writeProgramArchive(memories, text);
    if (ok) {
        try {
            readProgramArchive(text, again);
        } catch (const std::runtime_error&) {
            ok = false;
        }
    }
    // A failed write, or a second read that throws, counts as a broken property, not as a
    // rejection.
    if (!ok || again != memories) {
        std::fprintf(stderr, "fuzz property broken: an accepted program archive saves and reads back the same\n");
        std::abort();
    }
    return 0;
}

}
