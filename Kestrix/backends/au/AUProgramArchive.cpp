#include "Kestrix/backends/au/AUProgramArchive.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include "update/BoundedTextIArchive.h"

namespace Brevane {

namespace {

// Walks the text token by token as boost's text archive reads this one layout, so that no count or
// length reaches boost before it is known to fit in what follows.
class ProgramArchiveScanner {
public:
    explicit ProgramArchiveScanner(const std::string& text) : m_text(text) {}

    bool scan()
    {
        std::string signature;
        uint64_t version = 0;
        // Library versions up to 3 lay collections out without item versions; none was ever written.
        if (!string(&signature) || signature != "serialization::archive" || !number(version) || version <= 3
            || version > 0xFFFF)
            return false;
        uint64_t programs = 0;
        if (!classInfo(m_map_seen[0]) || !collection(programs))
            return false;
        for (uint64_t p = 0; p < programs; ++p) {
            std::string name;
            if (!classInfo(m_pair_seen[0]) || !string(&name) || !isArchiveName(name) || !classInfo(m_memory_seen)
                || !valueMap() || !valueMap())
                return false;
        }
        skipSpace();
        return m_pos == m_text.size();
    }

private:
    bool valueMap()
    {
        uint64_t entries = 0;
        if (!classInfo(m_map_seen[1]) || !collection(entries))
            return false;
        for (uint64_t e = 0; e < entries; ++e) {
            std::string key;
            if (!classInfo(m_pair_seen[1]) || !string(&key) || !isArchiveName(key) || !finiteNumber())
                return false;
        }
        return true;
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
        return m_pos > start && atSeparator();
    }

    // A float as the stream writes it: sign, digits, point, exponent; "nan" and "inf" are refused.
    bool finiteNumber()
    {
        skipSpace();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !isSpace(m_text[m_pos])) {
            const char c = m_text[m_pos];
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
                return false;
            ++m_pos;
        }
        return m_pos > start;
    }

    // A length, one separator, then that many bytes.
    bool string(std::string* out)
    {
        uint64_t length = 0;
        if (!number(length) || remaining() < 1)
            return false;
        ++m_pos;
        if (length > remaining())
            return false;
        out->assign(m_text, m_pos, static_cast<size_t>(length));
        m_pos += static_cast<size_t>(length);
        return atSeparator();
    }

    // Tracking level and class version, present only before the first object of a class; this
    // system never writes a tracked object or a class version other than 0.
    bool classInfo(bool& seen)
    {
        if (seen)
            return true;
        seen = true;
        uint64_t tracking = 0;
        uint64_t version = 0;
        return number(tracking) && number(version) && tracking == 0 && version == 0;
    }

    // A collection's element count and item version; every element needs at least two more bytes.
    bool collection(uint64_t& count)
    {
        uint64_t itemVersion = 0;
        return number(count) && count <= remaining() / 2 && number(itemVersion);
    }

    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
    bool atSeparator() const { return m_pos == m_text.size() || isSpace(m_text[m_pos]); }
    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    size_t remaining() const { return m_text.size() - m_pos; }

    const std::string& m_text;
    size_t m_pos = 0;
    // Program map and value map; (name, memory) pair and (key, value) pair; memory pair.
    bool m_map_seen[2] = {false, false};
    bool m_pair_seen[2] = {false, false};
    bool m_memory_seen = false;
};

bool allFinite(const ValueMap& values)
{
    for (const auto& entry : values)
        if (!std::isfinite(entry.second))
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
        return text.size() <= kMaxProgramArchiveText;
    } catch (...) {
        return false;
    }
}

void readProgramArchive(const std::string& text, ProgramMemories& memories)
{
    if (text.size() > kMaxProgramArchiveText || !ProgramArchiveScanner(text).scan())
        refuse();
    ProgramMemories loaded;
    try {
        std::istringstream in(text);
        BoundedTextIArchive archive(in, text.size());
        archive >> loaded;
    } catch (...) {
        refuse();
    }
    // Out-of-range texts read as infinities; the memories must stay savable.
    for (const auto& memory : loaded)
        if (!allFinite(memory.second.first) || !allFinite(memory.second.second))
            refuse();
    memories = std::move(loaded);
}

}
