#pragma once
// Mac OS Roman, the single-byte encoding CoreGraphics draws text in and RTF's "\mac" names, shared by the
// CoreGraphics and AppKit stand-ins.

#include <string>

namespace PlatformCommon {

// Unicode code point of a byte.
unsigned macRomanToUnicode(unsigned char byte);
// The byte of a code point; false when Mac OS Roman lacks it.
bool unicodeToMacRoman(unsigned codePoint, unsigned char& byte);

void appendUtf8(std::string& out, unsigned codePoint);

}
