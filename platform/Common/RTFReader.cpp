#include "platform/Common/RichText.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Common/TextEncodings.h"

namespace PlatformCommon {

namespace {

constexpr double kDefaultFontSize = 12.0;
// A control word of 33 or more letters fails the whole read rather than being truncated.
constexpr size_t kMaxControlWordLength = 32;
// An eleventh parameter digit fails the read, so a parameter never has more than ten decimal
// digits.
constexpr int kMaxParameterDigits = 10;

// Group-scoped formatting: saved on '{' and restored on '}', so a nested group inherits it,
// skipping included, and its changes vanish when it closes.
struct CharacterState {
    double fontSize = kDefaultFontSize;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int unicodeSkip = 1; // fallback characters that follow each \uN
    bool skipping = false; // inside a destination whose text is not shown
};

// Destinations whose text is never shown: tables, document information, pictures, embedded objects,
// field instructions (external references), headers and footers, notes.
const char* const kSkippedDestinations[] = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata", "fldinst", "header", "headerl",
    "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "listtable",
    "listoverridetable", "filetbl", "revtbl", "rsidtbl", "themedata", "datastore", "latentstyles", "xmlnstbl",
    "generator", "expandedcolortbl", "bkmkstart", "bkmkend", "txe", "xe", "tc", "nonshppict", "shp",
};

bool isSkippedDestination(const std::string& word)
{
    for (const char* name : kSkippedDestinations) {
        if (word == name)
            return true;
    }
    return false;
}

// Value of one hex digit in either case, or -1, which makes a \'xx escape produce nothing.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class RTFReader {
public:
    // The reader does not copy the input; the bytes must stay valid while read() runs.
    RTFReader(const unsigned char* bytes, size_t length) : m_in(bytes), m_end(bytes + length) {}

    // False when a bound is exceeded; a document cut short keeps what was read.
    bool read()
    {
        m_stack.reserve(16);
        while (m_in < m_end) {
            const unsigned char c = *m_in++;
            if (c == '{') {
                if (!openGroup())
                    return false;
            } else if (c == '}') {
                // A '}' with no open group means unbalanced input and fails the read.
                if (m_stack.empty())
                    return false;
                // Restoring the saved copy undoes every formatting and skipping change made inside
                // the group; m_codePage is not part of it and persists.
                m_state = m_stack.back();
                m_stack.pop_back();
                m_pendingSkip = 0;
                if (m_stack.empty())
                    break; // the document's group is closed; what follows is not part of it
            } else if (c == '\\') {
                if (!controlSequence())
                    return false;
            } else if (c == '\r' || c == '\n' || c == 0) {
                // Line breaks in the source are formatting of the file, not of the text.
            } else {
                m_groupStart = false;
                character(m_codePage(c));
            }
        }
        // A high surrogate still waiting at the end becomes U+FFFD rather than vanishing.
        flushHighSurrogate();
        // Input that ends with groups still open is accepted; whatever was read is kept.
        return true;
    }

    std::string takeText() { return std::move(m_text); }
    std::vector<TextRun> takeRuns() { return std::move(m_runs); }

private:
    bool openGroup()
    {
        // m_groups counts every group opened in the document, closed or not, so it bounds total
        // work while the stack size bounds depth: 20001 sibling groups fail even at depth 2.
        if (++m_groups > kMaxRTFGroups ||
            m_stack.size() >= static_cast<size_t>(kMaxRTFNesting))
            return false;
        m_stack.push_back(m_state);
        m_pendingSkip = 0;
        // Only the control sequence right after '{' sees this flag, which is what lets \* or a
        // destination word switch skipping on.
        m_groupStart = true;
        return true;
    }

    bool controlSequence()
    {
        // Captured before clearing, so only a control sequence immediately after '{' counts as the
        // group's destination; in '{\*\generator x}' skipping starts at \* and the following word
        // is already inside it.
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        // A lone backslash at the very end is ignored.
        if (m_in == m_end)
            return true;
        const unsigned char c = *m_in;
        if (!isAlpha(c)) {
            ++m_in;
            controlSymbol(c, groupStart);
            return true;
        }
        std::string word;
        while (m_in < m_end && isAlpha(*m_in)) {
            if (word.size() == kMaxControlWordLength)
                return false;
            word += static_cast<char>(*m_in++);
        }
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (m_in < m_end && *m_in == '-') {
            negative = true;
            ++m_in;
        }
        int digits = 0;
        while (m_in < m_end && *m_in >= '0' && *m_in <= '9') {
            if (++digits > kMaxParameterDigits)
                return false;
            parameter = parameter * 10 + (*m_in++ - '0');
            hasParameter = true;
        }
        // A '-' is consumed even with no digits after it; the parameter then stays 0 and
        // hasParameter false.
        if (negative)
            parameter = -parameter;
        if (m_in < m_end && *m_in == ' ')
            ++m_in; // the delimiting space belongs to the control word
        controlWord(word, hasParameter, parameter, groupStart);
        return true;
    }

    static bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void controlSymbol(unsigned char c, bool groupStart)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(c);
            break;
        case '~':
            character(0x00A0);
            break;
        case '_':
            character(0x2011);
            break;
        case '-':
            break; // optional hyphen
        case '*':
            // An optional destination: this reader knows none of them.
            if (groupStart)
                m_state.skipping = true;
            break;
        case '\'': {
            // A \' with fewer than two bytes left ends the input instead of reading past it.
            if (m_end - m_in < 2) {
                m_in = m_end;
                break;
            }
            const int high = hexValue(static_cast<char>(m_in[0]));
            const int low = hexValue(static_cast<char>(m_in[1]));
            m_in += 2;
            // Both bytes are consumed even if one is not a hex digit; then nothing is emitted.
            if (high >= 0 && low >= 0)
                character(m_codePage(static_cast<unsigned char>(high << 4 | low)));
            break;
        }
        // A backslash directly before a line break in the source counts as a paragraph.
        case '\r':
        case '\n':
            paragraph();
            break;
        default:
            break;
        }
    }

    void controlWord(const std::string& word, bool hasParameter, long parameter, bool groupStart)
    {
        // Destination words act only as a group's first control sequence; anywhere else, such as a
        // mid-text \info, they fall through and do nothing.
        if (groupStart && isSkippedDestination(word)) {
            m_state.skipping = true;
            return;
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            paragraph();
        } else if (word == "bin") {
            // Raw binary data (of a picture or an object) is never text.
            if (hasParameter && parameter > 0)
                m_in += std::min(static_cast<size_t>(parameter), static_cast<size_t>(m_end - m_in));
        } else if (word == "tab" || word == "cell") {
            character('\t');
        } else if (word == "u" && hasParameter) {
            unicode(parameter);
        } else if (word == "uc") {
            // Values outside 0..8 or a missing parameter reset to one fallback character.
            m_state.unicodeSkip = hasParameter && parameter >= 0 && parameter <= 8 ? static_cast<int>(parameter) : 1;
        } else if (word == "b") {
            m_state.bold = !hasParameter || parameter != 0;
        } else if (word == "i") {
            m_state.italic = !hasParameter || parameter != 0;
        } else if (word == "ul") {
            m_state.underline = !hasParameter || parameter != 0;
        } else if (word == "ulnone") {
            m_state.underline = false;
        } else if (word == "fs") {
            // Half points; out-of-range sizes keep the current one.
            if (hasParameter && parameter >= 2 && parameter <= 2000)
                m_state.fontSize = parameter / 2.0;
        } else if (word == "plain") {
            // Resets size and styles only; unicodeSkip and skipping stay as they are.
            const CharacterState defaults;
            m_state.fontSize = defaults.fontSize;
            m_state.bold = m_state.italic = m_state.underline = false;
        } else if (word == "ansi" || word == "pc" || word == "pca") {
            m_codePage = cp1252ToUnicode;
        } else if (word == "mac") {
            m_codePage = macRomanToUnicode;
        } else if (word == "ansicpg") {
            // Only code page 10000 selects Mac Roman; any other number, or a missing one read as
            // 0, gives 1252.
            m_codePage = parameter == 10000 ? macRomanToUnicode : cp1252ToUnicode;
        } else if (word == "emdash") {
            character(0x2014);
        } else if (word == "endash") {
            character(0x2013);
        } else if (word == "bullet") {
            character(0x2022);
        } else if (word == "lquote") {
            character(0x2018);
        } else if (word == "rquote") {
            character(0x2019);
        } else if (word == "ldblquote") {
            character(0x201C);
        } else if (word == "rdblquote") {
            character(0x201D);
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            character(' ');
        }
        // Every other control word (paragraph layout, colours, fonts, document settings) changes nothing here.
    }

    void unicode(long value)
    {
        // RTF writes code units above 32767 as negative numbers.
        if (value < 0)
            value += 65536;
        // Values still outside 0..0xFFFF after the adjustment add nothing, yet their fallback
        // characters are still skipped.
        if (value >= 0 && value <= 0xFFFF) {
            const unsigned unit = static_cast<unsigned>(value);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A second high surrogate in a row turns the first into U+FFFD.
                flushHighSurrogate();
                m_highSurrogate = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (m_highSurrogate) {
                    const unsigned cp = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
                    m_highSurrogate = 0;
                    append(cp);
                } else {
                    // A low surrogate without a high one before it becomes U+FFFD.
                    append(0xFFFD);
                }
            } else {
                append(unit);
            }
        }
        m_pendingSkip = m_state.unicodeSkip;
    }

    void character(unsigned cp)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        append(cp);
    }

    void paragraph()
    {
        // A paragraph break cancels any pending fallback, so it is never swallowed.
        m_pendingSkip = 0;
        append('\n');
    }

    void flushHighSurrogate()
    {
        if (m_highSurrogate) {
            m_highSurrogate = 0;
            append(0xFFFD);
        }
    }

    // The skipping test comes first, so text in a skipped destination neither lands in m_text nor
    // disturbs a waiting surrogate.
    void append(unsigned cp)
    {
        if (m_state.skipping)
            return;
        // Anything but a low surrogate after a waiting high one flushes it as U+FFFD ahead of this
        // code point; the recursive call clears m_highSurrogate first so it cannot loop.
        if (m_highSurrogate && (cp < 0xDC00 || cp > 0xDFFF)) {
            m_highSurrogate = 0;
            append(0xFFFD);
        }
        // Control characters other than tab and line break are not text.
        if (cp < 0x20 && cp != '\t' && cp != '\n')
            return;
        const size_t start = m_text.size();
        appendUtf8(m_text, cp);
        const size_t added = m_text.size() - start;
        // Only the last run is compared, so 'a{\b b}c' gives three runs: (0,1) plain, (1,1) bold,
        // (2,1) plain.
        if (!m_runs.empty()) {
            TextRun& last = m_runs.back();
            if (last.fontSize == m_state.fontSize && last.bold == m_state.bold && last.italic == m_state.italic &&
                last.underline == m_state.underline) {
                last.length += added;
                return;
            }
        }
        m_runs.push_back({start, added, m_state.fontSize, m_state.bold, m_state.italic, m_state.underline});
    }

    const unsigned char* m_in;
    const unsigned char* const m_end;
    // Document-wide, not group-scoped: a \mac inside a group stays in effect after the group
    // closes.
    unsigned (*m_codePage)(unsigned char) = cp1252ToUnicode;
    CharacterState m_state;
    std::vector<CharacterState> m_stack;
    size_t m_groups = 0;
    bool m_groupStart = false;
    int m_pendingSkip = 0;
    unsigned m_highSurrogate = 0;
    std::string m_text;
    std::vector<TextRun> m_runs;
};

}

bool readRTF(const unsigned char* bytes, size_t length, RichText& out)
{
    static const char kSignature[] = "{\\rtf";
    // Null, oversized or too-short data, or data not starting with the five bytes {\rtf, is
    // refused before any parsing.
    if (!bytes || length > kMaxRTFLength || length < sizeof kSignature - 1 ||
        std::memcmp(bytes, kSignature, sizeof kSignature - 1) != 0)
        return false;
    // The first byte is the signature's '{', so read() opens the document's group at once and
    // stops when it closes.
    RTFReader reader(bytes, length);
    if (!reader.read())
        return false;
    // out is written only after a successful read; on failure it keeps its old contents.
    out.text = reader.takeText();
    out.runs = reader.takeRuns();
    return true;
}

RichText plainText(const std::string& text, double fontSize, bool bold)
{
    // Malformed UTF-8 is replaced first so the single run's byte length matches the stored text;
    // empty text gets no run.
    RichText out{sanitizeUtf8(text), {}};
    if (!out.text.empty())
        out.runs.push_back({0, out.text.size(), fontSize, bold, false, false});
    return out;
}

}
