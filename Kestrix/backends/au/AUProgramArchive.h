#pragma once
// The Audio Unit effect's program memories and their boost text archive, the "data" text of the
// class-info key "SpecificSubclassData". Saved states are untrusted: the reader checks every count and
// length against the text that follows where boost reads it, and builds a new map it hands back only whole.

#include <map>
#include <string>
#include <utility>

namespace Brevane {

// Values by name or UI key; program memories by program name: first the parameter values (plug-in
// units) by parameter name, second the editors' UI values by key (group ":" name).
using ValueMap = std::map<std::string, float>;
using ProgramMemory = std::pair<ValueMap, ValueMap>;
using ProgramMemories = std::map<std::string, ProgramMemory>;

// Longest archive text read; far beyond what 16 memories of a few dozen values need. A save may add the
// current program's memory to what was read, so the writer allows more.
constexpr size_t kMaxProgramArchiveText = 1 << 20;
constexpr size_t kMaxProgramArchiveWritten = 4 * kMaxProgramArchiveText;

// Non-finite values are left out (no reader takes them back). False for non-ASCII names, which no
// reader takes back either, and beyond kMaxProgramArchiveWritten.
bool writeProgramArchive(const ProgramMemories& memories, std::string& text);

// Throws std::runtime_error("Bad program archive") for anything but a well-formed archive of ASCII
// names and finite values; `memories` is untouched then.
void readProgramArchive(const std::string& text, ProgramMemories& memories);

// Printable ASCII (blank included): names and keys of this system are ASCII words.
bool isArchiveName(const std::string& name);

}
