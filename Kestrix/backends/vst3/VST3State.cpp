/*
 * Saves and loads the processor's program memories and the editor's UI value maps as boost text
 * archives. Processor state goes into a frame of version, skip count and length, written in native
 * byte order. Loaded state is only accepted as one whole archive. conformProcessorState fits it to
 * the current parameter ranges and program count before use.
 */
#include "Kestrix/backends/vst3/VST3State.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include "Kestrix/util/BoundedTextIArchive.h"

namespace Brevane {

using Steinberg::int32;
using Steinberg::kResultOk;

namespace {

using ProgramArchive = std::vector<std::pair<bool, std::vector<float>>>;

constexpr uint32_t kStateVersion = 1;
constexpr uint32_t kMaxReadableVersion = 256;

// Longest text boost writes for one float (scientific, nine significant digits: "-1.17549435e-38").
constexpr size_t kMaxFloatText = 15;
// Room for the archive's header and the vector's class information, count and item version.
constexpr size_t kUIArchiveOverhead = 64;
// Room left in each UI map for the keys an editor adds when it first asks for them.
constexpr size_t kEditorKeyReserve = 256;

size_t decimalDigits(size_t value)
{
    // Example: 0 gives 1, and 1234 gives 4.
    size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// The most text the writer can give one map: class information, count, item version, then per entry
// the pair's class information, the key's length and bytes and the value, each token followed by a blank.
size_t uiMapTextBound(const std::map<std::string, float>& map)
{
    // Example: a map with the single key "gain" gives 32 + 4 + 1 + 1 + 4 + 1 + 15 + 1 = 59.
    size_t bound = 32;
    for (const auto& entry : map)
        bound += 4 + decimalDigits(entry.first.size()) + 1 + entry.first.size() + 1 + kMaxFloatText + 1;
    return bound;
}

// A loaded text must be one archive of the expected items and nothing after them: a state of the other
// object's kind, or one with a second archive behind it, is refused instead of read in part.
template <class Read>
bool readWholeArchive(const std::string& text, Read&& read)
{
    try {
        std::istringstream in(text);
        BoundedTextIArchive archive(in, text.size());
        read(archive);
        return archive.atEnd();
    } catch (...) {
        return false;
    }
}

// Only texts that readStateFrame gives back unchanged may be written.
bool isReadableText(const std::string& text)
{
    // readStateFrame cuts the text at its first NUL, so texts containing one are refused.
    return text.size() <= kMaxStateText && text.find('\0') == std::string::npos;
}

bool readExact(Steinberg::IBStream* stream, void* buffer, int32 count)
{
    int32 moved = 0;
    // A short read or write fails as an error does.
    return stream->read(buffer, count, &moved) == kResultOk && moved == count;
}

bool writeExact(Steinberg::IBStream* stream, const void* buffer, int32 count)
{
    int32 moved = 0;
    return stream->write(const_cast<void*>(buffer), count, &moved) == kResultOk && moved == count;
}

float conformValue(float value, const ParameterRange& range)
{
    // NaN takes the default; every other value, infinities included, is clamped.
    if (std::isnan(value))
        return range.defaultValue;
    return std::min(range.maximum, std::max(range.minimum, value));
}

}

std::vector<ParameterRange> parameterRanges(const PlugIn& plug)
{
    std::vector<ParameterRange> ranges;
    // Index i holds parameter id i + 1, matching applyParameterChanges_rt.
    for (int i = 0; i < plug.parameterCount(); ++i) {
        const PlugIn::ParameterInfo info = plug.parameterInfo(static_cast<unsigned>(i));
        ranges.push_back(ParameterRange{info.m_default, info.m_min, info.m_max});
    }
    return ranges;
}

ProcessorState defaultProcessorState(const std::vector<ParameterRange>& ranges, uint32_t programCount)
{
    ProcessorState state;
    // There is always at least one program. Only program 0 holds defaults and is marked used; the
    // rest stay zero until switchProgram copies into them.
    state.programs.assign(std::max<uint32_t>(programCount, 1), ProgramMemory{false, std::vector<float>(ranges.size(), 0.0f)});
    for (size_t i = 0; i < ranges.size(); ++i)
        state.programs[0].values[i] = ranges[i].defaultValue;
    state.programs[0].used = true;
    return state;
}

void conformProcessorState(ProcessorState& state, const std::vector<ParameterRange>& ranges, uint32_t programCount)
{
    // Example: a program count of 4 truncates 6 loaded programs to 4, or pads 2 loaded programs
    // with 2 empty, unused ones.
    const size_t count = std::max<uint32_t>(programCount, 1);
    if (state.programs.size() > count)
        state.programs.resize(count);
    while (state.programs.size() < count)
        state.programs.push_back(ProgramMemory{false, {}});
    for (ProgramMemory& program : state.programs) {
        const size_t loaded = program.values.size();
        program.values.resize(ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i)
            program.values[i] = i < loaded ? conformValue(program.values[i], ranges[i]) : ranges[i].defaultValue;
    }
    if (state.currentProgram >= count)
        state.currentProgram = 0;
    // The current program is always marked used, which keeps switchProgram from copying over it
    // later.
    state.programs[state.currentProgram].used = true;
}

bool writeStateFrame(Steinberg::IBStream* stream, const std::string& text)
{
    if (!stream || !isReadableText(text))
        return false;
    const uint32_t version = kStateVersion;
    const uint32_t skip = 0;
    const uint32_t length = static_cast<uint32_t>(text.size());
    return writeExact(stream, &version, 4) && writeExact(stream, &skip, 4) && writeExact(stream, &length, 4)
        && writeExact(stream, text.data(), static_cast<int32>(length));
}

bool readStateFrame(Steinberg::IBStream* stream, std::string& text)
{
    if (!stream)
        return false;
    uint32_t version = 0;
    if (!readExact(stream, &version, 4) || version > kMaxReadableVersion)
        return false;
    uint32_t skip = 0;
    if (!readExact(stream, &skip, 4))
        return false;
    // Later versions may place data before the text, which this reader skips.
    if (skip != 0 && stream->seek(static_cast<Steinberg::int64>(skip), Steinberg::IBStream::kIBSeekCur, nullptr) != kResultOk)
        return false;
    uint32_t length = 0;
    if (!readExact(stream, &length, 4))
        return false;
    std::string buffer(length & 0xFFFF, '\0');
    if (!buffer.empty() && !readExact(stream, &buffer[0], static_cast<int32>(buffer.size())))
        return false;
    // find returns npos when there is no NUL, and npos exceeds any size, so nothing is cut.
    buffer.resize(std::min(buffer.size(), buffer.find('\0')));
    text = std::move(buffer);
    return true;
}

bool writeProcessorArchive(const ProcessorState& state, std::string& text)
{
    try {
        ProgramArchive programs;
        for (const ProgramMemory& program : state.programs)
            programs.emplace_back(program.used, program.values);
        std::ostringstream out;
        {
            // The archive's scope must close before out.str(), so that everything it writes is in
            // the text.
            boost::archive::text_oarchive archive(out);
            const bool bypass = state.bypass;
            const unsigned int current = state.currentProgram;
            // The read in readProcessorArchive must take these items in this same order.
            archive << bypass << current << programs;
        }
        text = out.str();
        return isReadableText(text);
    } catch (...) {
        return false;
    }
}

bool readProcessorArchive(const std::string& text, ProcessorState& state)
{
    bool bypass = false;
    unsigned int current = 0;
    ProgramArchive programs;
    // On failure the caller's state is left untouched.
    if (!readWholeArchive(text, [&](BoundedTextIArchive& archive) { archive >> bypass >> current >> programs; }))
        return false;
    ProcessorState loaded;
    loaded.bypass = bypass;
    loaded.currentProgram = current;
    for (auto& program : programs)
        loaded.programs.push_back(ProgramMemory{program.first, std::move(program.second)});
    state = std::move(loaded);
    return true;
}

bool writeUIValuesArchive(const UIValueMaps& maps, std::string& text)
{
    try {
        // Non-finite values would be written as texts that no reader takes back.
        UIValueMaps finite(maps.size());
        for (size_t i = 0; i < maps.size(); ++i)
            for (const auto& entry : maps[i])
                if (std::isfinite(entry.second))
                    finite[i].insert(entry);
        std::ostringstream out;
        {
            boost::archive::text_oarchive archive(out);
            archive << finite;
        }
        text = out.str();
        return isReadableText(text);
    } catch (...) {
        return false;
    }
}

bool readUIValuesArchive(const std::string& text, UIValueMaps& maps)
{
    UIValueMaps loaded;
    if (!readWholeArchive(text, [&](BoundedTextIArchive& archive) { archive >> loaded; }))
        return false;
    for (auto& map : loaded)
        for (auto it = map.begin(); it != map.end();)
            it = std::isfinite(it->second) ? std::next(it) : map.erase(it);
    maps = std::move(loaded);
    return true;
}

size_t uiMapTextLimit(size_t programCount)
{
    const size_t share = (kMaxStateText - kUIArchiveOverhead) / std::max<size_t>(programCount, 1);
    // Gives 0 when a map's share is no larger than the editor reserve.
    return share > kEditorKeyReserve ? share - kEditorKeyReserve : 0;
}

bool mergeUIValues(UIValueMaps& maps, const UIValueMaps& loaded)
{
    // Merging works on a copy. Loaded maps beyond maps.size() are ignored, and one map over its
    // limit leaves the maps unchanged.
    UIValueMaps merged(maps);
    const size_t limit = uiMapTextLimit(maps.size());
    for (size_t i = 0; i < std::min(loaded.size(), merged.size()); ++i) {
        for (const auto& entry : loaded[i])
            merged[i][entry.first] = entry.second;
        if (uiMapTextBound(merged[i]) > limit)
            return false;
    }
    maps.swap(merged);
    return true;
}

}
