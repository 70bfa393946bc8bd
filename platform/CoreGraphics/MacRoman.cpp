/*
 * Converts Mac OS Roman text to UTF-8 one byte at a time, through the shared code-point table and
 * encoder.
 */
#include "platform/Common/MacRoman.h"
#include "platform/CoreGraphics/CGInternal.h"

std::string CGMacRomanToUtf8(const char* bytes, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        PlatformCommon::appendUtf8(out, PlatformCommon::macRomanToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}
