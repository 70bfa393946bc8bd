#pragma once
// Single-byte encodings the stand-ins' text reads and draws with: Windows code page 1252 (RTF's "\ansi")
// and Mac OS Roman (RTF's "\mac", and the encoding CoreGraphics draws text in).

#include <string>

#include "platform/Common/MacRoman.h"

namespace PlatformCommon {

// Unicode code point of a byte.
unsigned cp1252ToUnicode(unsigned char byte);
// Mac OS Roman bytes of UTF-8 text; characters it lacks and malformed sequences become '?'.
std::string utf8ToMacRoman(const std::string& text);
// The text with every malformed UTF-8 sequence replaced by U+FFFD.
std::string sanitizeUtf8(const std::string& text);

}
