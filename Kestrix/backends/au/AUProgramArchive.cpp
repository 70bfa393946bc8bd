/*
 * Turns program memories into a boost text archive and back, with both directions limited to
 * printable ASCII names. The writer builds a copy without non-finite values, refuses any
 * non-printable name and rejects output above kMaxProgramArchiveWritten. The reader first bounds
 * the text length. It reads into a fresh map through BoundedTextIArchive and requires the archive
 * to reach its end. It checks every name and value and only then moves the map into the caller's.
 * Every read failure ends in the same runtime_error from refuse.
 */
#include "Kestrix/backends/au/AUProgramArchive.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include "Kestrix/util/BoundedTextIArchive.h"

namespace Brevane {

namespace {

// Finite values under printable ASCII keys: what a save can write back.
bool savable(const ValueMap& values)
{
    for (const auto& entry : values)
        if (!std::isfinite(entry.second) || !isArchiveName(entry.first))
            return false;
    return true;
}

[[noreturn]] void refuse()
{
    throw std::runtime_error("Bad program archive");
}

}

bool isArchiveName(const std::string& name)
{
    // Works whether char is signed or not: a byte above 0x7F is negative when signed and fails the
    // first test, and above 0x7E when unsigned. An empty name passes.
    for (const char c : name)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

bool writeProgramArchive(const ProgramMemories& memories, std::string& text)
{
    try {
        ProgramMemories finite;
        for (const auto& memory : memories) {
            if (!isArchiveName(memory.first))
                return false;
            ProgramMemory& copy = finite[memory.first];
            // Part 0 is the parameter values and part 1 the UI values; both get the same name
            // check and finite filter.
            for (int part = 0; part < 2; ++part) {
                const ValueMap& from = part == 0 ? memory.second.first : memory.second.second;
                ValueMap& to = part == 0 ? copy.first : copy.second;
                for (const auto& entry : from) {
                    if (!isArchiveName(entry.first))
                        return false;
                    if (std::isfinite(entry.second))
                        to.insert(entry);
                }
            }
        }
        std::ostringstream out;
        {
            boost::archive::text_oarchive archive(out);
            archive << finite;
        }
        text = out.str();
        // The size limit is checked only after the whole archive has been written.
        return text.size() <= kMaxProgramArchiveWritten;
    } catch (...) {
        // Allocation or serialization failures become false, so a save never throws from here.
        return false;
    }
}

void readProgramArchive(const std::string& text, ProgramMemories& memories)
{
    if (text.size() > kMaxProgramArchiveText)
        refuse();
    ProgramMemories loaded;
    try {
        std::istringstream in(text);
        BoundedTextIArchive archive(in, text.size());
        archive >> loaded;
        if (!archive.atEnd())
            refuse();
    } catch (...) {
        // Also catches the runtime_error thrown by refuse inside the try and throws it again as
        // the same error.
        refuse();
    }
    for (const auto& memory : loaded)
        if (!isArchiveName(memory.first) || !savable(memory.second.first) || !savable(memory.second.second))
            refuse();
    // The caller's map is replaced only here, after every check has passed.
    memories = std::move(loaded);
}

}
