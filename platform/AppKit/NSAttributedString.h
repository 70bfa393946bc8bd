#pragma once
// Stand-in for NSAttributedString and NSMutableAttributedString: UTF-8 text with runs of character
// formatting. Rich text comes from a small bounded RTF reader of our own: plain text, the common
// character and paragraph control words and character escapes; tables of fonts, colours and styles,
// pictures, embedded objects and field instructions are skipped, so nothing outside the data is ever
// looked at.

#include <cstddef>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSObject.h"

class NSDictionary;

class NSAttributedString : public NSObject {
public:
    // Character formatting of one run of text.
    struct Run {
        size_t location; // in bytes of the UTF-8 text
        size_t length;
        double fontSize; // points; 12 unless the text says otherwise
        bool bold;
        bool italic;
        bool underline;
    };

    // Bounds of the RTF reader; data beyond any of them is refused as a whole.
    static constexpr size_t kMaxRTFLength = 1u << 20;
    static constexpr int kMaxRTFNesting = 64;
    static constexpr size_t kMaxRTFGroups = 20000;

    // Plain text in one run of 12-point (or fontSize) regular (or bold) type; malformed UTF-8 sequences
    // are kept as U+FFFD.
    explicit NSAttributedString(std::string text = std::string(), double fontSize = 12, bool bold = false);

    // [[NSAttributedString alloc] initWithRTF:data documentAttributes:attributes]: null when the data is
    // missing, does not begin with "{\rtf" or exceeds a bound. No document attributes are produced
    // (*attributes becomes null). The caller owns the result.
    static NSAttributedString* initWithRTF_documentAttributes(const NSData* data, NSDictionary** attributes);

    const std::string& string() const { return m_text; }
    size_t length() const { return m_text.size(); }
    // Runs cover the text in order, without gaps; empty for empty text.
    const std::vector<Run>& runs() const { return m_runs; }

protected:
    std::string m_text;
    std::vector<Run> m_runs;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    virtual void setAttributedString(const NSAttributedString* other);
};
