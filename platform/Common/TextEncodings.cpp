/*
 * Converts between single-byte encodings and UTF-8 around one strict UTF-8 decoder. decodeUtf8
 * checks one sequence at a time and advances by at least one byte even on failure, so the loops in
 * utf8ToMacRoman and sanitizeUtf8 terminate and replace each bad byte on its own.
 */
#include "platform/Common/TextEncodings.h"

namespace PlatformCommon {

namespace {

// Indexed by byte - 0x80 for bytes 0x80 through 0x9F, the only range cp1252ToUnicode does not map
// to the same value.
const unsigned short kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at text[i]; advances i. Returns false (advancing one byte) when malformed.
bool decodeUtf8(const std::string& text, size_t& i, unsigned& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        codePoint = lead;
        ++i;
        return true;
    }
    int extra;
    unsigned minimum;
    // Leads 0xC0, 0xC1 and 0xF5 upward are refused at once, since they can only begin overlong or
    // out-of-range sequences.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        ++i;
        return false;
    }
    // The lead needs extra bytes after it: '\xE2\x82' at i 0 gives 2 - 0 <= 2 and is malformed.
    if (text.size() - i <= static_cast<size_t>(extra)) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 yields 0, below 0x800), values above 0x10FFFF and
    // surrogates.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

}

unsigned cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

std::string utf8ToMacRoman(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned cp;
        if (!decodeUtf8(text, i, cp)) {
            out += '?';
            continue;
        }
        unsigned char byte;
        // unicodeToMacRoman reports whether the code point has a Mac Roman byte.
        out += unicodeToMacRoman(cp, byte) ? static_cast<char>(byte) : '?';
    }
    return out;
}

std::string sanitizeUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        unsigned cp;
        // Valid sequences are copied byte for byte; each malformed byte becomes U+FFFD, so C0 80
        // yields two.
        if (decodeUtf8(text, i, cp))
            out.append(text, start, i - start);
        else
            appendUtf8(out, 0xFFFD);
    }
    return out;
}

}
