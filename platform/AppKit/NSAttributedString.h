#pragma once
// Stand-in for NSAttributedString and NSMutableAttributedString: UTF-8 text with runs of character
// formatting, read from RTF by the stand-ins' shared bounded reader (platform/Common/RichText.h).

#include <cstddef>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSObject.h"
#include "platform/Common/RichText.h"

class NSDictionary;

class NSAttributedString : public NSObject {
public:
    using Run = PlatformCommon::TextRun;

    // Bounds of the RTF reader; data beyond any of them is refused as a whole.
    static constexpr size_t kMaxRTFLength = PlatformCommon::kMaxRTFLength;
    static constexpr int kMaxRTFNesting = PlatformCommon::kMaxRTFNesting;
    static constexpr size_t kMaxRTFGroups = PlatformCommon::kMaxRTFGroups;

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
