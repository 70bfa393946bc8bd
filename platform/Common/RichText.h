#pragma once
// Rich text as the stand-ins' text views show it: UTF-8 text with runs of character formatting, and the
// small bounded RTF reader of our own that makes it: plain text, the common character and paragraph
// control words and character escapes; tables of fonts, colours and styles, pictures, embedded objects and
// field instructions are skipped, so nothing outside the data is ever looked at. Shared by the AppKit
// (NSAttributedString) and Carbon (MLTE text views) stand-ins.

#include <cstddef>
#include <string>
#include <vector>

namespace PlatformCommon {

// Character formatting of one run of text.
struct TextRun {
    size_t location; // in bytes of the UTF-8 text
    size_t length;
    double fontSize; // points; 12 unless the text says otherwise
    bool bold;
    bool italic;
    bool underline;
};

// Runs cover the text in order, without gaps; none for empty text.
struct RichText {
    std::string text;
    std::vector<TextRun> runs;
};

// Bounds of the RTF reader; data beyond any of them is refused as a whole.
constexpr size_t kMaxRTFLength = 1u << 20;
constexpr int kMaxRTFNesting = 64;
constexpr size_t kMaxRTFGroups = 20000;

// False when the data does not begin with "{\rtf" or exceeds a bound (out is left alone); a document cut
// short keeps what was read.
bool readRTF(const unsigned char* bytes, size_t length, RichText& out);

// Plain text in one run; malformed UTF-8 sequences are kept as U+FFFD.
RichText plainText(const std::string& text, double fontSize, bool bold = false);

}
