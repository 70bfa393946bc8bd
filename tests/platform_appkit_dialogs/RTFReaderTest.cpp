/*
 * Tests the RTF reader behind NSAttributedString::initWithRTF_documentAttributes on common
 * documents, character formatting runs, malformed input and size bounds. readRTF wraps a byte
 * string in NSData and returns the result in a pointer that releases it, null when the reader
 * refuses the input. Table-driven cases pair each input with the plain text the reader must
 * produce, and the bound tests build inputs right at and just past each of the reader's limits.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AppKit/NSAttributedString.h"

namespace {

// The deleter releases rather than deletes, since NSAttributedString is reference counted.
struct Released {
    void operator()(NSObject* object) const { object->release(); }
};
using TextPtr = std::unique_ptr<NSAttributedString, Released>;

// The NSData only needs to live for the call; no document attributes are requested.
TextPtr readRTF(const std::string& rtf)
{
    NSData data(rtf.data(), rtf.size());
    return TextPtr(NSAttributedString::initWithRTF_documentAttributes(&data, nullptr));
}

// In refusal cases the text field is left empty and never checked.
struct Case {
    const char* name;
    std::string rtf;
    std::string text;
};

TEST(RTFReader, ReadsTextOfCommonDocuments)
{
    const Case cases[] = {
        {"plain", "{\\rtf1 Hello}", "Hello"},
        {"cocoa header and tables skipped",
         "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1038\\cocoasubrtf360\n{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
         "{\\colortbl;\\red255\\green255\\blue255;}\n\\pard\\tx560\\ql\\qnatural\\pardirnatural\n\n\\f0\\fs24 \\cf0 "
         "Fixes:\\\n- faster meters}",
         "Fixes:\n- faster meters"},
        {"par line tab", "{\\rtf1 a\\par b\\line c\\tab d}", "a\nb\nc\td"},
        {"escaped symbols", "{\\rtf1 \\{x\\} \\\\ 1\\~2}", "{x} \\ 1\xC2\xA0" "2"},
        {"hex in cp1252", "{\\rtf1\\ansi caf\\'e9 \\'93q\\'94}", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"hex in mac roman", "{\\rtf1\\mac caf\\'8e}", "caf\xC3\xA9"},
        {"unicode with fallback", "{\\rtf1 \\u8364?5 \\uc2\\u8364 EUR}", "\xE2\x82\xAC" "5 \xE2\x82\xACR"},
        {"negative unicode", "{\\rtf1 \\u-3913?}", "\xEF\x82\xB7"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
        {"lone surrogate", "{\\rtf1 a\\u-10179?b}", "a\xEF\xBF\xBD" "b"},
        {"fallback ends with the group", "{\\rtf1 {\\uc3\\u233 ab}cd}", "\xC3\xA9" "cd"},
        {"named punctuation", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
         "\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
        {"ignorable destination", "{\\rtf1 {\\*\\generator Writer;}{\\*\\unknown secret}shown}", "shown"},
        {"field shows its result, not its link",
         "{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"file:///etc/passwd\"}}{\\fldrslt the notes}}}", "the notes"},
        {"embedded picture and object skipped",
         "{\\rtf1 a{\\pict\\pngblip 89504e47}{\\object\\objemb{\\*\\objdata 0105}}b}", "ab"},
        {"binary data skipped", "{\\rtf1 a\\bin3 x}{c}", "ac"},
        {"binary data longer than the document", "{\\rtf1 a\\bin99999 bc}", "a"},
        {"control characters dropped", std::string("{\\rtf1 a\x01\x7f" "b\\'07c}"), "a\x7f" "bc"},
        {"source line breaks ignored", "{\\rtf1 one\r\ntwo\\\nthree}", "onetwo\nthree"},
        {"text after the document ignored", "{\\rtf1 in}out", "in"},
        {"cut short keeps what was read", "{\\rtf1 {\\b bold", "bold"},
        {"dangling escapes at the end", "{\\rtf1 a\\'4", "a"},
    };
    for (const Case& c : cases) {
        TextPtr text = readRTF(c.rtf);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), c.text) << c.name;
    }
}

TEST(RTFReader, KeepsCharacterFormattingInRuns)
{
    TextPtr text = readRTF("{\\rtf1\\fs28 Big {\\b bold \\i both} \\ul under\\ulnone  \\plain plain}");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "Big bold both under plain");
    struct Expected {
        const char* text;
        double size;
        bool bold, italic, underline;
    };
    const Expected expected[] = {
        {"Big ", 14, false, false, false}, {"bold ", 14, true, false, false}, {"both", 14, true, true, false},
        {" ", 14, false, false, false},   {"under", 14, false, false, true}, {" ", 14, false, false, false},
        {"plain", 12, false, false, false},
    };
    ASSERT_EQ(text->runs().size(), std::size(expected));
    size_t location = 0;
    // Runs must tile the string with no gaps, so each run has to start where the previous one
    // ended.
    for (size_t k = 0; k < std::size(expected); ++k) {
        const NSAttributedString::Run& run = text->runs()[k];
        EXPECT_EQ(run.location, location) << k;
        EXPECT_EQ(text->string().substr(run.location, run.length), expected[k].text) << k;
        EXPECT_EQ(run.fontSize, expected[k].size) << k;
        EXPECT_EQ(run.bold, expected[k].bold) << k;
        EXPECT_EQ(run.italic, expected[k].italic) << k;
        EXPECT_EQ(run.underline, expected[k].underline) << k;
        location += run.length;
    }
}

TEST(RTFReader, RefusesWhatIsNotRTFOrBreaksABound)
{
    // The outer group plus kMaxRTFNesting more opening braces goes one level past the limit;
    // manyGroups likewise has one group more than kMaxRTFGroups, and tooLong is one byte past
    // kMaxRTFLength.
    const std::string deep = std::string("{\\rtf1 ") + std::string(NSAttributedString::kMaxRTFNesting, '{') + "x";
    std::string manyGroups = "{\\rtf1 ";
    for (size_t k = 0; k < NSAttributedString::kMaxRTFGroups; ++k)
        manyGroups += "{}";
    std::string tooLong = "{\\rtf1 ";
    tooLong.resize(NSAttributedString::kMaxRTFLength + 1, 'a');
    const Case cases[] = {
        {"empty", "", ""},
        {"plain text", "Version 1.3.9 fixes things", ""},
        {"html", "<html><body>notes</body></html>", ""},
        {"signature cut short", "{\\rt", ""},
        {"too deep", deep, ""},
        {"too many groups", manyGroups, ""},
        {"too long", tooLong, ""},
        {"endless control word", "{\\rtf1 \\" + std::string(100, 'a') + "}", ""},
        {"endless parameter", "{\\rtf1 \\fs123456789012345 x}", ""},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(readRTF(c.rtf)) << c.name;
    // Null data is refused as well, not only empty data.
    EXPECT_FALSE(NSAttributedString::initWithRTF_documentAttributes(nullptr, nullptr));
}

TEST(RTFReader, AcceptsTheLargestDocumentWithinItsBounds)
{
    // The outer group plus kMaxRTFNesting - 1 inner groups is exactly kMaxRTFNesting levels, the
    // deepest accepted.
    std::string rtf = "{\\rtf1 " + std::string(NSAttributedString::kMaxRTFNesting - 1, '{') + "x" +
                      std::string(NSAttributedString::kMaxRTFNesting - 1, '}') + "}";
    TextPtr nested = readRTF(rtf);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->string(), "x");

    rtf = "{\\rtf1 ";
    // The seven-byte header, the filler and the closing brace make exactly kMaxRTFLength bytes;
    // the text is everything except those eight bytes.
    rtf.resize(NSAttributedString::kMaxRTFLength - 1, 'a');
    rtf += "}";
    TextPtr longest = readRTF(rtf);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->length(), NSAttributedString::kMaxRTFLength - 8);
}

TEST(RTFReader, PlainTextIsMadeValidUtf8)
{
    // A truncated multibyte sequence becomes one replacement character, while the complete
    // sequence after it is kept, and the whole string forms a single run.
    NSAttributedString text(std::string("ok \xC3 \xE2\x82\xAC"));
    EXPECT_EQ(text.string(), "ok \xEF\xBF\xBD \xE2\x82\xAC");
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].length, text.length());
}

}
