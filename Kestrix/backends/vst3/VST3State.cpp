#include "Kestrix/backends/vst3/VST3State.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

namespace Brevane {

using Steinberg::int32;
using Steinberg::kResultOk;

namespace {

using ProgramArchive = std::vector<std::pair<bool, std::vector<float>>>;

constexpr uint32_t kStateVersion = 1;
constexpr uint32_t kMaxReadableVersion = 256;

// Walks an archive text token by token the way boost's text_iarchive reads it, so that every count and
// string length can be checked against the text that really follows before boost sizes a container.
class ArchiveScanner {
public:
    explicit ArchiveScanner(const std::string& text) : m_text(text) {}

    bool header()
    {
        std::string signature;
        uint64_t version = 0;
        if (!string(&signature) || signature != "serialization::archive" || !number(version))
            return false;
        // Versions up to 3 lay collections out differently; this system never wrote them.
        return version > 3 && version <= 0xFFFF;
    }

    bool number(uint64_t& value)
    {
        skipSpace();
        const size_t start = m_pos;
        value = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            if (value > (UINT64_MAX - 9) / 10)
                return false;
            value = value * 10 + static_cast<uint64_t>(m_text[m_pos] - '0');
            ++m_pos;
        }
        return m_pos > start && (m_pos == m_text.size() || isSpace(m_text[m_pos]));
    }

    bool token()
    {
        skipSpace();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !isSpace(m_text[m_pos]))
            ++m_pos;
        return m_pos > start;
    }

    // A length, one separator, then that many bytes.
    bool string(std::string* out = nullptr)
    {
        uint64_t length = 0;
        if (!number(length) || remaining() < 1)
            return false;
        ++m_pos;
        if (length > remaining())
            return false;
        if (out)
            out->assign(m_text, m_pos, static_cast<size_t>(length));
        m_pos += static_cast<size_t>(length);
        return true;
    }

    // Tracking level and class version, present only before the first object of a class.
    bool classInfo(bool& seen)
    {
        if (seen)
            return true;
        seen = true;
        uint64_t tracking = 0;
        uint64_t version = 0;
        return number(tracking) && number(version);
    }

    // A collection's element count and item version; every element needs at least one more token.
    bool collection(uint64_t& count)
    {
        uint64_t itemVersion = 0;
        return number(count) && count <= remaining() && number(itemVersion);
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    size_t remaining() const { return m_text.size() - m_pos; }

    const std::string& m_text;
    size_t m_pos = 0;
};

bool scanProcessorArchive(const std::string& text)
{
    ArchiveScanner scan(text);
    uint64_t current = 0;
    uint64_t programs = 0;
    bool vectorSeen = false;
    bool pairSeen = false;
    if (!scan.header() || !scan.token() || !scan.number(current) || !scan.classInfo(vectorSeen)
        || !scan.collection(programs))
        return false;
    for (uint64_t p = 0; p < programs; ++p) {
        uint64_t values = 0;
        if (!scan.classInfo(pairSeen) || !scan.token() || !scan.collection(values))
            return false;
        for (uint64_t v = 0; v < values; ++v)
            if (!scan.token())
                return false;
    }
    return true;
}

bool scanUIValuesArchive(const std::string& text)
{
    ArchiveScanner scan(text);
    uint64_t maps = 0;
    bool vectorSeen = false;
    bool mapSeen = false;
    bool pairSeen = false;
    if (!scan.header() || !scan.classInfo(vectorSeen) || !scan.collection(maps))
        return false;
    for (uint64_t m = 0; m < maps; ++m) {
        uint64_t entries = 0;
        if (!scan.classInfo(mapSeen) || !scan.collection(entries))
            return false;
        for (uint64_t e = 0; e < entries; ++e)
            if (!scan.classInfo(pairSeen) || !scan.string() || !scan.token())
                return false;
    }
    return true;
}

// Only texts that readStateFrame gives back unchanged may be written.
bool isReadableText(const std::string& text)
{
    return text.size() <= kMaxStateText && text.find('\0') == std::string::npos;
}

bool readExact(Steinberg::IBStream* stream, void* buffer, int32 count)
{
    int32 moved = 0;
    return stream->read(buffer, count, &moved) == kResultOk && moved == count;
}

bool writeExact(Steinberg::IBStream* stream, const void* buffer, int32 count)
{
    int32 moved = 0;
    return stream->write(const_cast<void*>(buffer), count, &moved) == kResultOk && moved == count;
}

float conformValue(float value, const ParameterRange& range)
{
    if (std::isnan(value))
        return range.defaultValue;
    return std::min(range.maximum, std::max(range.minimum, value));
}

}

std::vector<ParameterRange> parameterRanges(const PlugIn& plug)
{
    std::vector<ParameterRange> ranges;
    for (int i = 0; i < plug.parameterCount(); ++i) {
        const PlugIn::ParameterInfo info = plug.parameterInfo(static_cast<unsigned>(i));
        ranges.push_back(ParameterRange{info.m_default, info.m_min, info.m_max});
    }
    return ranges;
}

ProcessorState defaultProcessorState(const std::vector<ParameterRange>& ranges, uint32_t programCount)
{
    ProcessorState state;
    state.programs.assign(std::max<uint32_t>(programCount, 1), ProgramMemory{false, std::vector<float>(ranges.size(), 0.0f)});
    for (size_t i = 0; i < ranges.size(); ++i)
        state.programs[0].values[i] = ranges[i].defaultValue;
    state.programs[0].used = true;
    return state;
}

void conformProcessorState(ProcessorState& state, const std::vector<ParameterRange>& ranges, uint32_t programCount)
{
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
    if (skip != 0 && stream->seek(static_cast<Steinberg::int64>(skip), Steinberg::IBStream::kIBSeekCur, nullptr) != kResultOk)
        return false;
    uint32_t length = 0;
    if (!readExact(stream, &length, 4))
        return false;
    std::string buffer(length & 0xFFFF, '\0');
    if (!buffer.empty() && !readExact(stream, &buffer[0], static_cast<int32>(buffer.size())))
        return false;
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
            boost::archive::text_oarchive archive(out);
            const bool bypass = state.bypass;
            const unsigned int current = state.currentProgram;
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
    if (!scanProcessorArchive(text))
        return false;
    try {
        std::istringstream in(text);
        boost::archive::text_iarchive archive(in);
        bool bypass = false;
        unsigned int current = 0;
        ProgramArchive programs;
        archive >> bypass >> current >> programs;
        ProcessorState loaded;
        loaded.bypass = bypass;
        loaded.currentProgram = current;
        for (auto& program : programs)
            loaded.programs.push_back(ProgramMemory{program.first, std::move(program.second)});
        state = std::move(loaded);
        return true;
    } catch (...) {
        return false;
    }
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
    if (!scanUIValuesArchive(text))
        return false;
    try {
        std::istringstream in(text);
        boost::archive::text_iarchive archive(in);
        UIValueMaps loaded;
        archive >> loaded;
        for (auto& map : loaded)
            for (auto it = map.begin(); it != map.end();)
                it = std::isfinite(it->second) ? std::next(it) : map.erase(it);
        maps = std::move(loaded);
        return true;
    } catch (...) {
        return false;
    }
}

}
