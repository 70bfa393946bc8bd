#pragma once
// The VST3 state streams: a small binary frame (version, skip, length) around a boost text archive.
// The processor's archive holds bypass, current program and the program memories; the controller's
// holds one map of editor UI values per program. Readers treat every stream as untrusted.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kestrix/PlugIn.h"
#include "pluginterfaces/base/ibstream.h"

namespace Brevane {

struct ProgramMemory {
    bool used = false;
    std::vector<float> values;
};

struct ProcessorState {
    bool bypass = false;
    uint32_t currentProgram = 0;
    std::vector<ProgramMemory> programs;
};

using UIValueMaps = std::vector<std::map<std::string, float>>;

struct ParameterRange {
    float defaultValue;
    float minimum;
    float maximum;
};

// Longest archive text a frame can carry: readers use only the length's low 16 bits.
constexpr size_t kMaxStateText = 0xFFFF;

std::vector<ParameterRange> parameterRanges(const PlugIn& plug);

// The state after a reset: defaults in program 0, which is current and used; the other programs unused.
ProcessorState defaultProcessorState(const std::vector<ParameterRange>& ranges, uint32_t programCount);

// Brings a loaded state to programCount programs of one value per range: missing values take the
// default, values are clamped into range (NaN becomes the default), a current program out of range
// becomes 0, and the current program is marked used.
void conformProcessorState(ProcessorState& state, const std::vector<ParameterRange>& ranges, uint32_t programCount);

// Writes version 1, skip 0, length and text; false when a write fails or moves fewer bytes, or when the
// text is one that readStateFrame could not give back (too long, or holding a zero byte).
bool writeStateFrame(Steinberg::IBStream* stream, const std::string& text);
// Reads a frame's archive text; false on a refused version, a failed seek and any short read.
bool readStateFrame(Steinberg::IBStream* stream, std::string& text);

// Archive texts. The readers take only a text that is one whole archive of their own items, read through
// the bounded archive reader, and answer false (never throw) for anything else.
bool writeProcessorArchive(const ProcessorState& state, std::string& text);
bool readProcessorArchive(const std::string& text, ProcessorState& state);
bool writeUIValuesArchive(const UIValueMaps& maps, std::string& text);
bool readUIValuesArchive(const std::string& text, UIValueMaps& maps);

// The most archive text one program's UI map may take, so that every map, copied by program switches to
// every program and given the editors' own keys, still fits one state text.
size_t uiMapTextLimit(size_t programCount);
// Stores every loaded key into the map of the same program (maps past either count are left alone).
// False, with maps unchanged, when a merged map would pass uiMapTextLimit: getState could not save it.
bool mergeUIValues(UIValueMaps& maps, const UIValueMaps& loaded);

}
